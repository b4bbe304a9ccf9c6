/*
 * Shows a fixed-size welcome dialog that is left only through its start button. The constructor
 * builds the widgets with title and message still empty; cargar() has to run before the dialog is
 * shown, as it reads the CMsgIni record and fills them in. That record stays in msg_ until
 * iniciar(), which may store the user's opt-out through it before freeing it and accepting the
 * dialog.
 */
#include "app/frmInicioMensaje.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <tuple>

#include "app/frmAyuda.h"
#include "data/CMsgIni.h"
#include "data/Sesion.h"
#include "services/Ventanas.h"
#include "services/frmBotones.h"

namespace {

const QColor kGris(160, 160, 160);

QFrame* linea(QWidget* padre, const QColor& color) {
    auto* l = new QFrame(padre);
    l->setFrameShape(QFrame::HLine);
    l->setFixedHeight(2);
    l->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(color.name()));
    return l;
}

}  // namespace

frmInicioMensaje::frmInicioMensaje(Sesion& sesion, QWidget* padre)
    : QDialog(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmInicioMensaje"));
    setWindowTitle(QStringLiteral("Calix"));
    // CustomizeWindowHint drops the default title bar buttons, so only the caption remains and
    // there is no close button to go with the empty reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Algo más grande que el original: la letra de este sistema es más ancha.
    setFixedSize(540, 250);

    // Título con sombra: el gris, corrido a la derecha y abajo, queda detrás del azul.
    auto* cabecera = new QWidget(this);
    cabecera->setFixedHeight(34);
    lblSombra_ = new QLabel(cabecera);
    lblTitulo_ = new QLabel(cabecera);
    lblTitulo_->setObjectName(QStringLiteral("lblTitulo"));
    QFont fuente = lblTitulo_->font();
    fuente.setItalic(true);
    fuente.setBold(true);
    fuente.setPointSizeF(fuente.pointSizeF() * 1.25);
    // The shadow goes first so that the title's rule, created later, stacks over it: the grey rule
    // lands at (22, 29), the other at (20, 28). The width of 524 is the 540 of the window less the
    // two side margins of 8.
    for (auto [etiqueta, color, dx, dy] :
         {std::tuple{lblSombra_, kGris, 2, 1}, std::tuple{lblTitulo_, Colores::Titulo, 0, 0}}) {
        etiqueta->setFont(fuente);
        etiqueta->setAlignment(Qt::AlignCenter);
        QPalette p = etiqueta->palette();
        p.setColor(QPalette::WindowText, color);
        etiqueta->setPalette(p);
        etiqueta->setGeometry(dx, dy, 524, 26);
        QFrame* raya = linea(cabecera, color);
        raya->setGeometry(20 + dx, 28 + dy, 484, 2);
    }
    lblTitulo_->raise();

    // Caja con borde; si el mensaje no entra, se desplaza en lugar de cortarse.
    lblMensaje_ = new QTextEdit(this);
    lblMensaje_->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje_->setReadOnly(true);
    lblMensaje_->setFocusPolicy(Qt::NoFocus);
    lblMensaje_->setFrameShape(QFrame::Box);

    chkNoMostrar_ = new QCheckBox(
        QStringLiteral("No mostrar esta ventana cada vez que inicia el sistema"), this);
    chkNoMostrar_->setObjectName(QStringLiteral("chkNoMostrar"));

    btnAyuda_ = new QPushButton(frmBotones::imgAyuda(), QString(), this);
    btnAyuda_->setObjectName(QStringLiteral("btnAyuda"));
    btnAyuda_->setToolTip(QStringLiteral("Ver ayuda"));
    btnInicio_ = new QPushButton(frmBotones::imgInicio(), QString(), this);
    btnInicio_->setObjectName(QStringLiteral("btnInicio"));
    btnInicio_->setToolTip(QStringLiteral("Salir y ejecutar el sistema"));
    for (QPushButton* b : {btnAyuda_, btnInicio_}) {
        b->setIconSize(QSize(28, 28));
        b->setFixedSize(44, 44);
        // Push buttons in a dialog are auto-default, so a focused help button would take Enter;
        // switching that off keeps Enter on btnInicio_.
        b->setAutoDefault(false);
    }
    btnInicio_->setDefault(true);
    connect(btnAyuda_, &QPushButton::clicked, this, &frmInicioMensaje::ayuda);
    connect(btnInicio_, &QPushButton::clicked, this, &frmInicioMensaje::iniciar);

    auto* botones = new QVBoxLayout;
    botones->addWidget(btnAyuda_);
    botones->addWidget(btnInicio_);
    botones->addStretch();
    auto* medio = new QHBoxLayout;
    medio->addWidget(lblMensaje_, 1);
    medio->addLayout(botones);
    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(8, 6, 8, 6);
    todo->addWidget(cabecera);
    todo->addLayout(medio, 1);
    todo->addWidget(chkNoMostrar_);
}

frmInicioMensaje::~frmInicioMensaje() = default;

// Only ErrorBase is caught here. On failure the labels stay untouched and msg_ keeps its previous
// value, null on a first call, which is why iniciar() tests it.
bool frmInicioMensaje::cargar() {
    try {
        msg_ = std::make_unique<CMsgIni>(sesion_);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        return false;
    }
    lblMensaje_->setPlainText(msg_->Mensaje);
    lblTitulo_->setText(msg_->NombreAplicativo);
    lblSombra_->setText(msg_->NombreAplicativo);
    CentrarFormulario(this, 2, 2);
    return true;
}

QString frmInicioMensaje::titulo() const {
    return lblTitulo_->text();
}

QString frmInicioMensaje::mensaje() const {
    return lblMensaje_->toPlainText();
}

// Qt calls this for Escape and for a close request; with no call to the base class the dialog
// stays open. iniciar() uses done(), which does not pass through here.
void frmInicioMensaje::reject() {
    // Sin cuadro de control: se sigue sólo con el botón de inicio.
}

// The wait cursor covers loading only. It is restored before exec(), which blocks until the help
// closes and would otherwise keep the busy cursor over the whole application.
void frmInicioMensaje::ayuda() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmAyuda ayuda(sesion_, this);
    const bool hay = ayuda.MostrarContenido();
    QApplication::restoreOverrideCursor();
    if (hay) {
        ayuda.exec();
    }
}

// A failure to save the opt-out is reported but does not stop the start: the dialog is accepted
// either way.
void frmInicioMensaje::iniciar() {
    if (chkNoMostrar_->isChecked() && msg_) {
        try {
            msg_->NoMostrarMas();
        } catch (const ErrorBase& e) {
            sesion_.mensajes->MostrarError(e.descripcion());
        }
    }
    msg_.reset();
    hide();
    done(QDialog::Accepted);
}
