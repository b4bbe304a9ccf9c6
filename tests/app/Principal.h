#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/MDI.h"
#include "support/Entorno.h"

// Ventana principal de prueba: no termina el proceso (cuenta los pedidos de terminar) y la
// ventana de inicio se cierra apenas termina el arranque, sin la espera de la aplicación.
struct Principal {
    explicit Principal(Entorno& e) : entorno(e), ventana(e.sesion()) {
        ventana.esperaInicio = 0;
        ventana.terminarAplicacion = [this] { ++terminada; };
    }
    Principal(const Principal&) = delete;
    Principal& operator=(const Principal&) = delete;

    // El arranque con la ventana de inicio, como lo corre la aplicación.
    bool cargar(const QString& linea = QString::fromLatin1(Entorno::kCuit)) {
        return ventana.Cargar(linea);
    }
    // Arranque y resto de la carga con la bienvenida apagada: queda la ventana de datos generales.
    bool cargarSinBienvenida(const QString& linea = QString::fromLatin1(Entorno::kCuit)) {
        if (!cargar(linea)) {
            return false;
        }
        entorno.sesion().conexionSistema.Ejecutar(QStringLiteral("UPDATE MsgConfig SET Activo=0"));
        ventana.show();
        ventana.CompletarCarga();
        return true;
    }

    Entorno& entorno;
    MDI ventana;
    int terminada = 0;
};

// Plazo para que aparezca la ventana modal esperada y para que quien la maneja la cierre.
inline constexpr qint64 kPlazoModalMs = 20000;

// Espera a que la ventana modal del tipo pedido esté en su ciclo y la maneja. Si vence el plazo
// con otra ventana modal en pantalla, o con la pedida todavía abierta después de manejarla, la
// cierra y da la prueba por fallida: una prueba no queda colgada de un ciclo modal.
template <typename T>
std::unique_ptr<QTimer> cuandoAparezca(std::function<void(T*)> hacer) {
    auto t = std::make_unique<QTimer>();
    t->setInterval(10);
    QTimer* crudo = t.get();
    auto reloj = std::make_shared<QElapsedTimer>();
    reloj->start();
    auto manejada = std::make_shared<QPointer<QWidget>>();
    auto atendida = std::make_shared<bool>(false);
    QObject::connect(crudo, &QTimer::timeout, crudo, [crudo, hacer, reloj, manejada, atendida] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!*atendida) {
            if (auto* w = qobject_cast<T*>(modal)) {
                *atendida = true;
                *manejada = w;
                reloj->restart();
                hacer(w);
                return;
            }
        } else if (manejada->isNull() || !(*manejada)->isVisible()) {
            crudo->stop();
            return;
        }
        if (reloj->elapsed() < kPlazoModalMs) {
            return;
        }
        crudo->stop();
        QWidget* colgada = *atendida ? manejada->data() : modal;
        if (!colgada) {
            return;  // no apareció ni hay otra: nada queda esperando
        }
        const QByteArray cual = colgada->metaObject()->className();
        // QDialog::done y no reject: la bienvenida no se deja cerrar con Esc.
        if (auto* d = qobject_cast<QDialog*>(colgada)) {
            d->QDialog::done(QDialog::Rejected);
        } else {
            colgada->close();
        }
        QTest::qFail(
            QByteArray(*atendida ? "La ventana modal " + cual + " no se cerró"
                                 : "En lugar de " + QByteArray(T::staticMetaObject.className()) +
                                       " apareció " + cual)
                .constData(),
            __FILE__, __LINE__);
    });
    t->start();
    return t;
}
