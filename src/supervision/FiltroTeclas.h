#pragma once

#include <QObject>
#include <QPointer>

#include "supervision/Trabajo.h"

class QWidget;
class Sesion;

// Cuenta las teclas de una ventana (y sus controles) y sus tramos de trabajo y pausa. Vive como
// hija de la ventana: se instala en una línea y al cerrarse escribe lo que quedó sin guardar.
namespace supervision {

class FiltroTeclas : public QObject {
    Q_OBJECT
  public:
    FiltroTeclas(QWidget* ventana, Sesion& sesion);
    ~FiltroTeclas() override;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    QWidget* ventana_;
    Sesion& sesion_;
    qint32 numero_;
    ContadorTrabajo contador_;
    // La misma tecla pasa por cada padre del control que no la usa: se cuenta una vez.
    const QEvent* ultimoEvento_ = nullptr;
    QPointer<QObject> ultimoDestino_;
};

}  // namespace supervision
