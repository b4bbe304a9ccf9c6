#include "app/Aplicacion.h"

#include <QTimer>
#include <cstdio>
#include <exception>
#include <new>

#include "services/ErrorBase.h"
#include "services/Mensajes.h"

namespace {

// El mismo aviso no se repite antes de este lapso: una falla que vuelve en cada pintura no
// puede encadenar cajas.
constexpr qint64 kRepetirAvisoMs = 5000;

}  // namespace

Aplicacion::Aplicacion(int& argc, char** argv) : QApplication(argc, argv) {}

Aplicacion::~Aplicacion() = default;

bool Aplicacion::notify(QObject* receptor, QEvent* evento) {
    try {
        return QApplication::notify(receptor, evento);
    } catch (const ErrorBase& e) {
        avisar(e.descripcion());
    } catch (const std::bad_alloc&) {
        avisar(QStringLiteral("No hay memoria suficiente para completar la operación."));
    } catch (const std::exception& e) {
        avisar(QStringLiteral("Error inesperado: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        avisar(QStringLiteral("Error inesperado."));
    }
    return false;
}

void Aplicacion::avisar(const QString& texto) {
    std::fputs((texto + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    const bool repetido = texto == ultimoAviso_ && desdeUltimoAviso_.isValid() &&
                          !desdeUltimoAviso_.hasExpired(kRepetirAvisoMs);
    if (!mensajes_ || avisando_ || repetido) {
        return;
    }
    avisando_ = true;
    // Fuera del evento que falló: una caja modal dentro de una pintura volvería a pintar.
    QTimer::singleShot(0, this, [this, texto] {
        if (mensajes_) {
            mensajes_->MostrarError(texto);
        }
        ultimoAviso_ = texto;
        desdeUltimoAviso_.start();
        avisando_ = false;
    });
}
