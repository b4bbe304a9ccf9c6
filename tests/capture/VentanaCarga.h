/*
 * Gives the tests of the capture window a session with lote 1 chosen and rows in Parcelas, the
 * real frmControl shown over it, and helpers that click, type and read. A test builds a Lote first
 * and then a Ventana, which keeps a reference to it, so the Lote has to live longer. ctrl acts on
 * the widget with the focus, so activarVentana comes before it. Results are read from the grid
 * through Ventana or from the base through Lote::valor.
 */
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "capture/frmControl.h"
#include "data/general.h"
#include "services/CFormulario.h"
#include "support/Entorno.h"

// El lote y la ventana de carga de las pruebas de la carga.
const QString kEnviada = QStringLiteral("2008-03-14 10:22:33");
const QString kFechaArbol = QStringLiteral("14/03/2008 10:22:33");

struct Parcela {
    // Filled by position: {3, 55, 30} is planilla 3, partido 55, partida 30. A new field placed
    // before these would shift the values.
    qint32 planilla;
    qint32 partido;
    qint32 partida;
    qint32 parN = 1;
    QString nomen = {};
    bool cargada = false;
    bool noUbicada = false;
    bool enviada = false;
};

// Un lote 1 de la entidad con las parcelas dadas.
struct Lote {
    explicit Lote(const QList<Parcela>& parcelas = {}) {
        QVERIFY(e.arrancar());
        e.agregarLote(1);
        e.sesion().numeroActual = 1;
        e.sesion().condicionActual = ArmarCondicion(e.sesion());
        for (const Parcela& p : parcelas) {
            agregar(p);
        }
    }
    void agregar(const Parcela& p) {
        // An empty nomen is stored as partido-partida, "55-30" for {3, 55, 30}. par_FecEnvio stays
        // null unless the parcel is marked enviada.
        e.sesion().conexionLocal.Ejecutar(
            QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, "
                           "par_ParN, par_Nomen, par_Circ, par_Secc, par_Cargado, par_NoUbicada, "
                           "par_Enviado, par_FecEnvio) VALUES (?,1,?,?,?,?,?,0,'B',?,?,?,?)"),
            {e.sesion().cuitActual.toLongLong(), p.planilla, p.partido, p.partida, p.parN,
             p.nomen.isEmpty() ? QStringLiteral("%1-%2").arg(p.partido).arg(p.partida) : p.nomen,
             p.cargada ? 1 : 0, p.noUbicada ? 1 : 0, p.enviada ? 1 : 0,
             p.enviada ? QVariant(kEnviada) : QVariant()});
    }
    QVariant valor(qint32 partida, const QString& columna) {
        // The condition is par_Pda alone, so the parcels of one test need different partidas.
        return CFormulario::BuscarValor(e.sesion().conexionLocal, QStringLiteral("Parcelas"),
                                        columna, QStringLiteral("par_Pda=%1").arg(partida), {});
    }
    Entorno e;
};

// Tres parcelas pendientes del partido 55 en planillas 3, 1 y 2.
inline QList<Parcela> tresPendientes() {
    // Sorted by planilla the partidas come out as 10, 20, 30, which differs from the order of
    // insertion.
    return {{3, 55, 30}, {1, 55, 10}, {2, 55, 20}};
}

struct Ventana {
    explicit Ventana(Lote& lote, const QString& fecha = {}) : l(lote), f(lote.e.sesion()) {
        f.preparar(QStringLiteral("Detalle de Planillas de Varesta "), fecha);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
    }
    void pulsar(int indice) { QTest::mouseClick(f.cmdMant(indice), Qt::LeftButton); }
    bool visible(int indice) const { return f.cmdMant(indice)->isVisible(); }
    QLineEdit* campo(const QString& nombre) const { return f.findChild<QLineEdit*>(nombre); }
    QCheckBox* estado(int i) const {
        // The controls of an array share their object name and differ in the dynamic property
        // Index, so a search by name is not enough. An index that none of them has gives nullptr.
        for (auto* c : f.findChildren<QCheckBox*>(QStringLiteral("chkEstado"))) {
            if (c->property("Index").toInt() == i) {
                return c;
            }
        }
        return nullptr;
    }
    QRadioButton* actividad(int i) const {
        for (auto* o : f.findChildren<QRadioButton*>(QStringLiteral("opActividad"))) {
            if (o->property("Index").toInt() == i) {
                return o;
            }
        }
        return nullptr;
    }
    QCheckBox* marca(const QString& nombre, int i) const {
        for (auto* c : f.findChildren<QCheckBox*>(nombre)) {
            if (c->property("Index").toInt() == i) {
                return c;
            }
        }
        return nullptr;
    }
    QVariant enGrilla(int fila, int columna) const {
        return f.dbgParcela()->model()->index(fila, columna).data();
    }
    QList<int> partidas() const {
        QList<int> r;
        for (int i = 0; i < f.dbgParcela()->model()->rowCount(); ++i) {
            // Column 3 is taken as the partida here and in partidaActual; a change in the order of
            // the grid columns affects both.
            r << enGrilla(i, 3).toInt();
        }
        return r;
    }
    int partidaActual() const { return enGrilla(f.filaActual(), 3).toInt(); }
    // Llena el domicilio con lo mínimo que se acepta: calle, número, código y localidad.
    void llenarDomicilio(const QString& calle = QStringLiteral("Mitre")) {
        campo(QStringLiteral("txtCalle"))->setText(calle);
        campo(QStringLiteral("txtNro"))->setText(QStringLiteral("00012"));
        QComboBox* loc = f.cboLocalidad();
        loc->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which QComboBox keeps for choices of the user,
        // so it is emitted by hand. The list needs at least one entry.
        emit loc->activated(0);
    }
    Lote& l;
    frmControl f;
};

// El control con el foco, con su índice si es de un arreglo: "chkEstado(0)".
inline QString nombreDelFoco() {
    const QWidget* w = QApplication::focusWidget();
    if (!w) {
        return QStringLiteral("-");
    }
    const QVariant indice = w->property("Index");
    return indice.isValid() ? QStringLiteral("%1(%2)").arg(w->objectName()).arg(indice.toInt())
                            : w->objectName();
}

inline void activarVentana(QWidget* w) {
    // While no window of the program is active there is no focus widget: nombreDelFoco would
    // answer "-" and ctrl would have no target.
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Entra a editar la fila con Intro en la grilla, como el operador.
inline void editar(Ventana& v, int fila) {
    v.f.irAFila(fila);
    QTest::keyClick(v.f.dbgParcela(), Qt::Key_Return);
    QCOMPARE(v.f.estado(), frmControl::Editando);
}

inline void ctrl(int tecla) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(tecla), Qt::ControlModifier);
}

// Escribe tecla por tecla con el texto de cada una (QTest sólo escribe ASCII).
inline void escribir(QWidget* w, const QString& texto) {
    for (QChar c : texto) {
        // The key code is 0, so just the text tells what was typed. sendEvent delivers before it
        // returns, which lets the event live on the stack.
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &tecla);
    }
}
