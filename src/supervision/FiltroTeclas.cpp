#include "supervision/FiltroTeclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "data/Sesion.h"

namespace supervision {

FiltroTeclas::FiltroTeclas(QWidget* ventana, Sesion& sesion)
    : QObject(ventana),
      ventana_(ventana),
      sesion_(sesion),
      numero_(sesion.numeroActual),
      contador_(sesion) {
    // En la aplicación y no en la ventana: la tecla llega al control que tiene el foco.
    qApp->installEventFilter(this);
}

FiltroTeclas::~FiltroTeclas() {
    qApp->removeEventFilter(this);
    contador_.Cerrar(numero_);
}

bool FiltroTeclas::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress || !objeto->isWidgetType()) {
        return false;
    }
    auto* control = static_cast<QWidget*>(objeto);
    if (control != ventana_ && !ventana_->isAncestorOf(control)) {
        return false;
    }
    // Un padre estricto del último destino con el mismo evento: es la misma tecla que sube. El
    // mismo control con la misma dirección es otra tecla (el evento se arma en la pila).
    const bool propagada = evento == ultimoEvento_ && ultimoDestino_ && ultimoDestino_ != objeto &&
                           ultimoDestino_->isWidgetType() &&
                           control->isAncestorOf(static_cast<QWidget*>(ultimoDestino_.data()));
    ultimoEvento_ = evento;
    ultimoDestino_ = objeto;
    if (propagada) {
        return false;
    }
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    switch (tecla->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return false;  // un modificador solo no es una pulsación
        default:
            break;
    }
    if (!tecla->isAutoRepeat()) {
        contador_.Tecla();
    }
    return false;
}

}  // namespace supervision
