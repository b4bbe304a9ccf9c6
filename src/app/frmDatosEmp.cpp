/*
 * Builds the general data window that lives inside the main window's MDI area and is the way into
 * the batch list. ejecutar creates it, loads it through cargar and only then wraps it in a
 * subwindow. From there ingresar opens the list, the list opens the capture window and that one
 * the import window, each modal over the one before. The exit button ends the application through
 * a callback supplied by the caller.
 */
#include "app/frmDatosEmp.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "batches/frmListaDDJJ.h"
#include "capture/frmControl.h"
#include "data/Sesion.h"
#include "import/frmImporta.h"
#include "services/CFormularioVentanas.h"
#include "services/Ventanas.h"
#include "services/frmBotones.h"

frmDatosEmp::frmDatosEmp(Sesion& sesion, QWidget* padre) : QWidget(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmDatosEmp"));
    setWindowTitle(QStringLiteral("Datos generales"));
    setProperty("HelpContextID", 16);

    auto* encabezado = new QTextEdit(this);
    encabezado->setObjectName(QStringLiteral("txtEncabezado"));
    encabezado->setReadOnly(true);
    encabezado->setFocusPolicy(Qt::NoFocus);
    encabezado->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    encabezado->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 192);"));
    QFont negrita = encabezado->font();
    negrita.setBold(true);
    encabezado->setFont(negrita);
    encabezado->setPlainText(
        QStringLiteral("Operativo Varesta de Domicilios en la Provincia de Norvana.\r\n") +
        QStringLiteral("Dirección Provincial de Ostera.\r\n"));
    QTextCursor cursor(encabezado->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centrado;
    centrado.setAlignment(Qt::AlignCenter);
    // The alignment is merged into the blocks that exist at this moment, so the text has to be set
    // beforehand.
    cursor.mergeBlockFormat(centrado);
    encabezado->setFixedHeight(52);

    auto* fmeDatFor = new QGroupBox(QStringLiteral("Datos Formales de la Entidad"), this);
    fmeDatFor->setObjectName(QStringLiteral("fmeDatFor"));
    fmeDatFor->setProperty("Tag", QStringLiteral(";ENABLED=1;TAB=0;"));
    txtRazonSoc_ = new QLineEdit(fmeDatFor);
    txtRazonSoc_->setObjectName(QStringLiteral("txtRazonSoc"));
    txtRazonSoc_->setAlignment(Qt::AlignCenter);
    // Se muestra la razón social que registró Tanux: nada de lo tecleado se guardaría.
    txtRazonSoc_->setReadOnly(true);
    txtCuitFor_ = new QLineEdit(fmeDatFor);
    txtCuitFor_->setObjectName(QStringLiteral("txtCuitFor"));
    txtCuitFor_->setAlignment(Qt::AlignCenter);
    txtCuitFor_->setEnabled(false);
    txtCuitFor_->setProperty("TextoError",
                             QStringLiteral("El número de documento ingresado es incorrecto."));
    auto* grillaDatos = new QGridLayout(fmeDatFor);
    grillaDatos->addWidget(new QLabel(QStringLiteral("Razón Social"), fmeDatFor), 0, 0);
    grillaDatos->addWidget(txtRazonSoc_, 0, 1);
    grillaDatos->addWidget(new QLabel(QStringLiteral("Cuit"), fmeDatFor), 1, 0);
    grillaDatos->addWidget(txtCuitFor_, 1, 1);

    auto* fmeRelevos = new QGroupBox(QStringLiteral("Datos de Relevos"), this);
    auto* ingresar = new QPushButton(QStringLiteral("&Ingresar"), fmeRelevos);
    ingresar->setObjectName(QStringLiteral("cmdDeposito"));
    ingresar->setProperty("Tag", QStringLiteral(";ACC=D;ENABLED=0;"));
    ingresar->setIcon(frmBotones::imgTree(QStringLiteral("abierta")));
    cmdDeposito_ = ingresar;
    auto* filaRelevos = new QHBoxLayout(fmeRelevos);
    filaRelevos->addStretch();
    filaRelevos->addWidget(ingresar);
    filaRelevos->addStretch();

    auto* picMant = new QWidget(this);
    picMant->setObjectName(QStringLiteral("picMant"));
    auto* salir = new QPushButton(QStringLiteral("Salir"), picMant);
    salir->setObjectName(QStringLiteral("cmdMant"));
    salir->setProperty("Index", 6);
    // salir reads the ACC value of this tag when the button is clicked. With anything other than S
    // the button would do nothing.
    salir->setProperty("Tag", QStringLiteral(";ACC=S;"));
    salir->setToolTip(QStringLiteral("Salir"));
    salir->setMinimumWidth(86);
    cmdSalir_ = salir;
    auto* columnaBotones = new QVBoxLayout(picMant);
    columnaBotones->setContentsMargins(0, 0, 0, 0);
    columnaBotones->addStretch();
    columnaBotones->addWidget(salir);

    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(encabezado);
    izquierda->addWidget(fmeDatFor);
    izquierda->addWidget(fmeRelevos);
    auto* todo = new QHBoxLayout(this);
    todo->addLayout(izquierda, 1);
    todo->addWidget(picMant);

    connect(ingresar, &QPushButton::clicked, this, &frmDatosEmp::ingresar);
    // The local variable salir hides the method of the same name, hence the qualified call inside
    // the lambda.
    connect(salir, &QPushButton::clicked, this, [this, salir] { frmDatosEmp::salir(salir); });
}

// Prepares the form and fills it from the session. An ErrorBase is shown to the user and becomes
// false, which makes ejecutar discard the window; other exceptions pass through to the caller.
bool frmDatosEmp::cargar() {
    try {
        DatosFormulario datos;
        CFormularioVentanas::InicializarFormulario(this, datos, sesion_.mensajes);
        CFormularioVentanas::AsignarImagenes({cmdSalir_});
        setWindowIcon(frmBotones::imgLista());
        txtRazonSoc_->setText(sesion_.razonSocial);
        // The Cuit field shows the session's lineaComando as it stands; nothing is checked or
        // formatted here.
        txtCuitFor_->setText(sesion_.lineaComando);
        return true;
    } catch (const ErrorBase& e) {
        falloCarga_ = true;
        sesion_.mensajes->MostrarError(e.descripcion());
        return false;
    }
}

// Returns the window already shown, or nullptr if loading failed. On success the subwindow owns it
// and is destroyed on closing, taking the window along, so a caller that keeps the pointer needs
// something like a QPointer.
frmDatosEmp* frmDatosEmp::ejecutar(Sesion& sesion, QMdiArea* area,
                                   std::function<void()> terminarAplicacion) {
    // Created without a parent: until addSubWindow adopts it, this function has to delete it, as
    // the failure branch does.
    auto* ventana = new frmDatosEmp(sesion);
    ventana->terminarAplicacion = std::move(terminarAplicacion);
    if (!ventana->cargar()) {
        ventana->hide();
        QApplication::processEvents();
        delete ventana;
        return nullptr;
    }
    // Borde fijo y sin cuadro de control dentro del área de la ventana principal.
    ventana->sub_ =
        area->addSubWindow(ventana, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The icon is set in cargar, so it can be copied only after a successful load.
    ventana->sub_->setWindowIcon(ventana->windowIcon());
    ventana->sub_->setAttribute(Qt::WA_DeleteOnClose);
    // expandedTo takes the larger value on each side: a hint of 480 x 320 becomes 560 x 320. The
    // next line then freezes that size.
    ventana->sub_->resize(ventana->sub_->sizeHint().expandedTo(QSize(560, 300)));
    ventana->sub_->setFixedSize(ventana->sub_->size());
    QApplication::processEvents();
    ventana->sub_->show();
    CentrarFormulario(ventana->sub_, 2, 3);
    return ventana;
}

void frmDatosEmp::ingresar() {
    // Disabled while the list is open, so a second click cannot start another one.
    cmdDeposito_->setEnabled(false);
    {
        // The inner block destroys the list before the button is enabled again. The list, the
        // capture window and the import window are all local objects, each a child of the previous
        // one, and they go away in reverse order, so no parent is left to delete a child that
        // lives on the stack.
        frmListaDDJJ lista(sesion_, window());
        // Captures the list by reference, which holds because the callback belongs to the list
        // itself and must not be used after this block.
        lista.abrirControl = [this, &lista](const QString& titulo, const QString& fecha) {
            frmControl control(sesion_, &lista);
            control.abrirImportacion = [this, &control] {
                frmImporta ventana(sesion_, &control);
                ventana.exec();
            };
            control.inicializo(titulo, fecha);
        };
        // Runs once the list has its callback but before it is executed, the last moment for
        // outside code to adjust it.
        if (alAbrirLista) {
            alAbrirLista(lista);
        }
        lista.ejecutar();
    }
    cmdDeposito_->setEnabled(true);
}

void frmDatosEmp::salir(QAbstractButton* boton) {
    QString acc;
    // LeerTag leaves the value in acc, which starts empty, so a button without that key is not
    // taken for an exit.
    CFormularioVentanas::LeerTag(CFormularioVentanas::Etiqueta(boton), QStringLiteral("ACC"), acc);
    // The callback is tested as well, because calling an empty std::function throws.
    if (acc == QLatin1String("S") && terminarAplicacion) {
        terminarAplicacion();
    }
}
