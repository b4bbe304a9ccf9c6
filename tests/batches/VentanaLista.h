#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "batches/frmListaDDJJ.h"
#include "support/Entorno.h"

// La ventana al frente, como la ve quien usa el teclado.
inline void activar(QWidget& ventana) {
    QApplication::setActiveWindow(&ventana);
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
}

// Donde cae una tecla: el control con el foco, o la ventana si ninguno lo tiene.
inline QWidget* foco(QWidget& ventana) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : &ventana;
}

// La lista de lotes abierta sobre un entorno de prueba, con lo que una prueba mira y pulsa.
struct VentanaLista {
    explicit VentanaLista(Entorno& e) : lista(e.sesion()) {
        lista.preparar();
        lista.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lista));
    }
    void pulsar(int indice) { QTest::mouseClick(lista.cmdMant(indice), Qt::LeftButton); }
    QList<qint32> numeros() const {
        QList<qint32> r;
        for (const auto& f : lista.lista().Filas()) {
            r << f.numero;
        }
        return r;
    }
    int filaGrilla() const { return lista.grdDatos()->currentIndex().row(); }
    QTreeWidgetItem* nodo(const QString& clave) const {
        for (QTreeWidgetItemIterator i(lista.tvwDatos()); *i; ++i) {
            if ((*i)->data(0, frmListaDDJJ::kRolClave).toString() == clave) {
                return *i;
            }
        }
        return nullptr;
    }
    QString imagen(const QString& clave) const {
        QTreeWidgetItem* n = nodo(clave);
        return n ? n->data(0, frmListaDDJJ::kRolImagen).toString() : QStringLiteral("(falta)");
    }
    void elegirFila(int fila) {
        lista.grdDatos()->setCurrentIndex(lista.grdDatos()->model()->index(fila, 0));
    }
    frmListaDDJJ lista;
};
