/*
 * Places windows and builds the side button bar. BotonMant stores each button's number and tag as
 * dynamic properties, and BotonDeIndice later finds a button by that number, so both must use the
 * same property name.
 */
#include "services/Ventanas.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

void CentrarFormulario(QWidget* ventana, int divisorAncho, int divisorAlto) {
    if (!ventana || divisorAncho == 0 || divisorAlto == 0) {
        return;
    }
    QRect marco;
    // A top-level window moves in screen coordinates; a child moves in its parent's, where rect()
    // starts at 0,0.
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
    // An 800 wide window on a 1920 wide area with divisor 2 starts 560 from the left. One larger
    // than the area stays at its top left corner instead of going outside.
    ventana->move(marco.left() + qMax(0, (marco.width() - tam.width()) / divisorAncho),
                  marco.top() + qMax(0, (marco.height() - tam.height()) / divisorAlto));
}

QPushButton* BotonMant(const DefBoton& d, QWidget* padre,
                       const std::function<void(QAbstractButton*)>& accion) {
    auto* b = new QPushButton(QString::fromUtf8(d.texto), padre);
    b->setObjectName(QStringLiteral("cmdMant"));
    b->setProperty("Index", d.indice);
    b->setProperty("Tag", QString::fromUtf8(d.tag));
    b->setToolTip(QString::fromUtf8(d.ayuda));
    b->setAutoDefault(false);
    b->setMinimumWidth(86);
    // The lambda keeps its own copy of accion, and with b as context the connection ends with the
    // button.
    QObject::connect(b, &QPushButton::clicked, b, [b, accion] { accion(b); });
    return b;
}

QAbstractButton* BotonDeIndice(const QList<QAbstractButton*>& botones, int indice) {
    for (QAbstractButton* b : botones) {
        if (b->property("Index").toInt() == indice) {
            return b;
        }
    }
    return nullptr;
}

QWidget* FranjaBotones(QWidget* padre) {
    // Un QWidget y no un QLabel: el QLabel no toma el tamaño de su distribución.
    auto* franja = new QWidget(padre);
    franja->setObjectName(QStringLiteral("picMant"));
    // Without this a plain child widget wouldn't paint the Window colour set below.
    franja->setAutoFillBackground(true);
    QPalette fondo = franja->palette();
    fondo.setColor(QPalette::Window, Colores::Fondo);
    franja->setPalette(fondo);
    return franja;
}
