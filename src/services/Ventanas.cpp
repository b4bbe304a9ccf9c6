#include "services/Ventanas.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentrarFormulario(QWidget* ventana, int divisorAncho, int divisorAlto) {
    if (!ventana || divisorAncho == 0 || divisorAlto == 0) {
        return;
    }
    QRect marco;
    if (ventana->isWindow()) {
        QScreen* pantalla =
            ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
        if (!pantalla) {
            return;
        }
        marco = pantalla->availableGeometry();
    } else if (ventana->parentWidget()) {
        marco = ventana->parentWidget()->rect();
    }
    const QSize tam = ventana->frameGeometry().size();
    ventana->move(marco.left() + qMax(0, (marco.width() - tam.width()) / divisorAncho),
                  marco.top() + qMax(0, (marco.height() - tam.height()) / divisorAlto));
}
