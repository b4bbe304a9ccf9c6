/*
 * Runs the application's startup inside a modal window and, with comienzo false, serves as the
 * "Acerca de" window instead. The first show queues activar, which calls EjecutarArranque, feeds
 * its progress texts to a label and keeps the outcome in correcto_. A good start leaves the window
 * up until a timer closes it, while a failed one closes it as soon as its notices have been
 * handled. The caller has to set comienzo and lineaComando before showing the window, because both
 * are read from then on.
 */
#include "app/frmAcercaDe.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "data/Sesion.h"
#include "services/Ventanas.h"
#include "startup/Arranque.h"

frmAcercaDe::frmAcercaDe(Sesion& sesion, QWidget* padre) : QDialog(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmAcercaDe"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(420, 220);

    auto* picBack = new QWidget(this);
    picBack->setObjectName(QStringLiteral("picBack"));
    picBack->setAutoFillBackground(true);
    QPalette paleta = picBack->palette();
    paleta.setColor(QPalette::Window, Colores::Fondo);
    paleta.setColor(QPalette::WindowText, Qt::white);
    picBack->setPalette(paleta);

    auto* titulo = new QLabel(QStringLiteral("Calix"), picBack);
    QFont grande = titulo->font();
    grande.setPointSize(grande.pointSize() * 2);
    grande.setBold(true);
    titulo->setFont(grande);
    auto* operativo = new QLabel(QString::fromUtf8(kTituloPrincipal), picBack);
    operativo->setWordWrap(true);
    auto* lblRelease = new QLabel(QStringLiteral("Release %1").arg(CALIX_REVISION), picBack);
    lblRelease->setObjectName(QStringLiteral("lblRelease"));
    lblInicializando_ = new QLabel(picBack);
    lblInicializando_->setObjectName(QStringLiteral("lblInicializando"));
    lblDerechos_ = new QLabel(QStringLiteral("Derechos reservados"), picBack);
    lblDerechos_->setObjectName(QStringLiteral("lblDerechos"));

    auto* columna = new QVBoxLayout(picBack);
    columna->addWidget(titulo);
    columna->addWidget(operativo);
    columna->addStretch();
    columna->addWidget(lblRelease);
    columna->addWidget(lblInicializando_);
    columna->addWidget(lblDerechos_);
    auto* marco = new QVBoxLayout(this);
    marco->setContentsMargins(0, 0, 0, 0);
    marco->addWidget(picBack);

    // Un rótulo transparente cubre el panel y recibe los clics.
    auto* lblFondo = new QLabel(picBack);
    lblFondo->setObjectName(QStringLiteral("lblFondo"));
    lblFondo->setGeometry(0, 0, 420, 220);
    // The label has to end up above the texts laid out earlier, or they would get the clicks
    // first. It has no text, so they stay readable underneath.
    lblFondo->raise();
    lblFondo->installEventFilter(this);
    picBack->installEventFilter(this);

    tmrAcercaDe_ = new QTimer(this);
    // One second by default. temporizador() hands the timer out, so the interval can be changed
    // before activar starts it.
    tmrAcercaDe_->setInterval(1000);
    tmrAcercaDe_->setSingleShot(true);
    connect(tmrAcercaDe_, &QTimer::timeout, this, [this] {
        tmrAcercaDe_->stop();
        hide();
        // The dialog result repeats correcto_, so whoever runs the modal loop can tell success
        // from failure without asking arranqueCorrecto().
        done(correcto_ ? QDialog::Accepted : QDialog::Rejected);
    });
}

QString frmAcercaDe::estadoActual() const {
    return lblInicializando_->text();
}

void frmAcercaDe::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Only one of the two labels shows at a time: the progress line during startup, the rights
    // line otherwise. activado_ keeps a second show from running the startup again.
    lblInicializando_->setVisible(comienzo);
    lblDerechos_->setVisible(!comienzo);
    if (!activado_) {
        activado_ = true;
        // El arranque corre ya dentro del ciclo modal, con la ventana a la vista.
        QTimer::singleShot(0, this, &frmAcercaDe::activar);
    }
}

void frmAcercaDe::mostrarEstado(const QString& texto) {
    estados_ << texto;
    lblInicializando_->setText(texto);
    // The startup runs on the interface thread without returning to the event loop here, so a
    // plain update would wait; repaint draws each text at once.
    lblInicializando_->repaint();
}

void frmAcercaDe::activar() {
    // As "Acerca de" there is nothing to start: correcto_ stays false and the timer stays idle.
    if (!comienzo) {
        return;
    }
    OpcionesArranque opciones;
    opciones.estado = [this](const QString& t) { mostrarEstado(t); };
    opciones.contribuyenteCargado = [this](const QString& r) { Q_EMIT contribuyenteCargado(r); };
    Avisos avisos;
    correcto_ = EjecutarArranque(sesion_, lineaComando, opciones, avisos);
    // Notices are shown before the result is looked at, so the user gets them after a failed start
    // as well as after a good one.
    MostrarAvisos(avisos, sesion_.mensajes, sesion_.cajas);
    if (!correcto_) {
        hide();
        done(QDialog::Rejected);
        return;
    }
    tmrAcercaDe_->start();
}

void frmAcercaDe::cerrarAcerca() {
    hide();
    done(QDialog::Accepted);
}

void frmAcercaDe::keyPressEvent(QKeyEvent* evento) {
    if (comienzo) {
        // The base class handler is not called, since it would turn Escape into a reject and close
        // the window halfway through the startup.
        evento->ignore();
        return;  // durante el arranque nada del usuario la cierra
    }
    // Shift, the arrows or F1 carry no text and so leave the window open; a letter or the space
    // bar closes it.
    if (!evento->text().isEmpty() || evento->key() == Qt::Key_Return ||
        evento->key() == Qt::Key_Enter || evento->key() == Qt::Key_Escape) {
        cerrarAcerca();
    }
}

bool frmAcercaDe::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonPress && !comienzo) {
        cerrarAcerca();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
