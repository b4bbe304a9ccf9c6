/*
 * Builds the main window and steers the application from startup to exit. Cargar runs the start
 * dialog, offers one restore if the database is damaged, and reports whether startup succeeded;
 * CompletarCarga shows the welcome window and opens frmDatosEmp inside the central area. The
 * shared session supplies the clock, the messages, the role and the damaged-database flag. A key
 * filter on the whole application keeps help and backups reachable while a modal dialog blocks the
 * menu bar. Closing the window passes once through frmCerrando.
 */
#include "app/MDI.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include "app/frmAcercaDe.h"
#include "app/frmAyuda.h"
#include "app/frmCerrando.h"
#include "app/frmDatosEmp.h"
#include "app/frmInicioMensaje.h"
#include "backup/Respaldos.h"
#include "backup/frmRespaldos.h"
#include "data/CMsgIni.h"
#include "data/Sesion.h"
#include "services/Roles.h"
#include "services/Ventanas.h"
#include "startup/Arranque.h"

namespace {

// Draws a house with painter calls, so no image file is needed. The roof ends at y=16, where the
// wall begins; wall and door both end at y=27 (16+11 and 20+7), so changing one rectangle means
// adjusting the other.
QIcon iconoAplicacion() {
    QPixmap imagen(32, 32);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Colores::Fondo);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 30, 30, 5, 5);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(6, 16), QPoint(16, 6), QPoint(26, 16)}));
    p.drawRect(9, 16, 14, 11);
    p.setBrush(Colores::Fondo);
    p.drawRect(14, 20, 5, 7);
    return QIcon(imagen);
}

// Escribe el archivo entero o nada: un ícono a medias no reemplaza al anterior.
// Devuelve el motivo del fallo, vacío si se grabó.
QString grabarIcono(const QIcon& icono, const QString& ruta) {
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
        return archivo.errorString();
    }
    QImageWriter escritor(&archivo, "ICO");
    if (!escritor.write(icono.pixmap(32, 32).toImage())) {
        // Discards the temporary file, so an icon already at that path stays as it was.
        archivo.cancelWriting();
        return escritor.errorString();
    }
    // The destination is replaced only here, so a failure to finish or rename the file appears at
    // this call even when the image was written without error.
    if (!archivo.commit()) {
        return archivo.errorString();
    }
    return {};
}

}  // namespace

MDI::MDI(Sesion& sesion, QWidget* padre) : QMainWindow(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("MDI"));
    setWindowTitle(QString::fromUtf8(kTituloPrincipal));
    setWindowIcon(iconoAplicacion());
    area_ = new QMdiArea(this);
    area_->setBackground(Colores::Fondo);
    setCentralWidget(area_);
    // Salir and the callback given to frmDatosEmp both use this function and test it first, so it
    // can be replaced or left empty. The default ends the event loop with code 0.
    terminarAplicacion = [] { QCoreApplication::exit(0); };
    armarMenus();
    armarEstado();
    // Un solo lugar atiende F1 para todas las ventanas, también las modales.
    qApp->installEventFilter(this);
}

MDI::~MDI() = default;

void MDI::armarMenus() {
    QMenu* archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    mnuBienvenida_ = archivo->addAction(QStringLiteral("Pantalla de &bienvenida"));
    mnuBienvenida_->setCheckable(true);
    connect(mnuBienvenida_, &QAction::triggered, this, &MDI::AlternarBienvenida);
    // Menus hide the tooltips of their actions by default; without this, the reason Cargar puts on
    // the disabled backup entry would not be seen.
    archivo->setToolTipsVisible(true);
    mnuRespaldos_ = archivo->addAction(QStringLiteral("Copias de &respaldo..."));
    // Una tecla que anda también con una ventana modal al frente (ver eventFilter).
    mnuRespaldos_->setShortcut(kTeclaRespaldos);
    connect(mnuRespaldos_, &QAction::triggered, this, &MDI::Respaldos);
    archivo->addSeparator();
    mnuSalir_ = archivo->addAction(QStringLiteral("&Salir"));
    mnuSalir_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(mnuSalir_, &QAction::triggered, this, &MDI::Salir);

    QMenu* ver = menuBar()->addMenu(QStringLiteral("&Ver"));
    mnuCalculadora_ = ver->addAction(QStringLiteral("Calcula&dora"));
    connect(mnuCalculadora_, &QAction::triggered, this, &MDI::Calculadora);

    QMenu* ayuda = menuBar()->addMenu(QStringLiteral("Ay&uda"));
    // Kept so that eventFilter can open this same menu over a modal window.
    menuAyuda_ = ayuda;
    mnuContenido_ = ayuda->addAction(QStringLiteral("&Contenido"));
    connect(mnuContenido_, &QAction::triggered, this, &MDI::Contenido);
    mnuAcercaDe_ = ayuda->addAction(QStringLiteral("Acerca &de..."));
    connect(mnuAcercaDe_, &QAction::triggered, this, &MDI::AcercaDe);
}

void MDI::armarEstado() {
    struct Panel {
        const char* nombre;
        const char* texto;
        const char* ayuda;
    };
    // The order matters: armarEstado disables panel 0, and actualizarHora writes the time to panel
    // 2 and the date to panel 3 by index.
    const Panel definiciones[] = {{"panKana", "KANA", ""},
                                  {"panIns", "INS", "Modo de inserción"},
                                  {"panHora", "", "Hora actual"},
                                  {"panFecha", "", "Fecha de hoy"}};
    for (const Panel& d : definiciones) {
        auto* panel = new QLabel(QString::fromUtf8(d.texto), this);
        panel->setObjectName(QString::fromLatin1(d.nombre));
        panel->setToolTip(QString::fromUtf8(d.ayuda));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumWidth(60);
        statusBar()->addPermanentWidget(panel);
        paneles_ << panel;
    }
    // Sin teclado japonés el modo Kana está siempre apagado.
    paneles_[0]->setEnabled(false);
    // Fills the time and date now; otherwise both panels would stay blank until the first tick, a
    // second later.
    actualizarHora();
    auto* reloj = new QTimer(this);
    connect(reloj, &QTimer::timeout, this, &MDI::actualizarHora);
    reloj->start(1000);
}

void MDI::actualizarHora() {
    // One reading serves both panels, so around midnight the time cannot belong to one day and the
    // date to another.
    const QDateTime ahora = sesion_.Ahora();
    paneles_[2]->setText(TextoHora(sesion_.regional, ahora.time()));
    paneles_[3]->setText(TextoFecha(sesion_.regional, ahora.date()));
}

void MDI::graboIcono() {
    // Sin el ícono la aplicación anda igual: el fallo se avisa y el arranque sigue.
    const QString ruta = sesion_.Ruta(QStringLiteral("Calix.ico"));
    const QString error = grabarIcono(windowIcon(), ruta);
    if (!error.isEmpty()) {
        sesion_.mensajes->MostrarAdvertencia(
            QStringLiteral("No se pudo grabar el ícono de la aplicación en %1.\r\n%2")
                .arg(QDir::toNativeSeparators(ruta), error));
    }
}

bool MDI::Cargar(const QString& lineaComando) {
    graboIcono();
    const QString titulo = windowTitle();
    // At most two attempts. The second happens only after a damaged database was restored, and if
    // it fails too the method returns false without offering another restore.
    for (bool primera : {true, false}) {
        // The start dialog's signal appends the business name to the title; going back to the
        // saved title keeps a second attempt from appending it twice.
        setWindowTitle(titulo);
        frmAcercaDe inicio(sesion_, this);
        inicio.comienzo = true;
        inicio.temporizador()->setInterval(esperaInicio);
        inicio.lineaComando = lineaComando;
        connect(&inicio, &frmAcercaDe::contribuyenteCargado, this,
                [this](const QString& razonSocial) {
                    setWindowTitle(windowTitle() + QStringLiteral(" - ") + razonSocial);
                });
        inicio.exec();
        if (inicio.arranqueCorrecto()) {
            // Las copias de la base del servidor las hace quien lo administra.
            if (!roles::Alcanza(sesion_.rol, roles::Rol::Dueno)) {
                mnuRespaldos_->setEnabled(false);
                mnuRespaldos_->setToolTip(roles::SoloPara(roles::Rol::Dueno));
            }
            MostrarAvisos(respaldo::Respaldos(sesion_).AlArrancar(), sesion_.mensajes,
                          sesion_.cajas);
            return true;
        }
        // Con la base dañada se ofrece restaurar una copia y, si se restauró, se arranca otra vez.
        if (!primera || !sesion_.baseDanada) {
            return false;
        }
        // Cleared before the new attempt, since the flag lives in the session and could otherwise
        // still say "damaged" after a good restore.
        sesion_.baseDanada = false;
        if (!sesion_.mensajes->Confirmar(
                QStringLiteral("¿Desea restaurar una copia de respaldo de la base de datos?"),
                QStringLiteral("Base de datos dañada"), true)) {
            return false;
        }
        frmRespaldos restaurar(sesion_, true, this);
        restaurar.exec();
        if (!restaurar.Restaurada()) {
            return false;
        }
    }
    return false;
}

void MDI::Respaldos() {
    // The shortcut can arrive while the backup window is already in front; a second one is not
    // stacked on it.
    if (qobject_cast<frmRespaldos*>(QApplication::activeModalWidget())) {
        return;
    }
    frmRespaldos ventana(sesion_, false, this);
    ventana.exec();
}

void MDI::CompletarCarga() {
    // Stays false if the setting cannot be read: the error is shown, the welcome window is skipped
    // and loading goes on.
    bool activo = false;
    try {
        CMsgIni msg(sesion_);
        activo = msg.Activo;
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    if (activo) {
        frmInicioMensaje bienvenida(sesion_, this);
        if (bienvenida.cargar()) {
            bienvenida.exec();
        }
    }
    QApplication::processEvents();
    try {
        // Read again after the welcome window closes, so the mark shows what is stored by then.
        // setChecked does not emit triggered, so AlternarBienvenida does not run and write the
        // value back.
        mnuBienvenida_->setChecked(CMsgIni::LeerActivo(sesion_));
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    datosEmp_ = frmDatosEmp::ejecutar(sesion_, area_, [this] {
        if (terminarAplicacion) {
            terminarAplicacion();
        }
    });
}

void MDI::AlternarBienvenida(bool marcada) {
    // La marca ya cambió con el clic; si no se puede grabar, queda igual y se avisa.
    try {
        CMsgIni::GrabarActivo(sesion_, marcada);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void MDI::Salir() {
    // closeEvent runs inside this call, so the closing notice has finished before the application
    // is told to end.
    close();
    if (terminarAplicacion) {
        terminarAplicacion();
    }
}

void MDI::closeEvent(QCloseEvent* evento) {
    // Toda salida por la ventana principal pasa por el aviso, que cierra las bases.
    if (!cerrado_) {
        // Set before exec, which runs its own event loop: another close request arriving meanwhile
        // is accepted without opening a second notice.
        cerrado_ = true;
        frmCerrando aviso(sesion_, windowIcon(), this);
        // The notice lives on the stack, so whoever receives this signal must not keep the pointer
        // after closeEvent ends.
        Q_EMIT cerrando(&aviso);
        aviso.exec();
    }
    evento->accept();
}

void MDI::Calculadora() {
    for (const QString& nombre : calculadoras) {
        const QString ruta = QStandardPaths::findExecutable(nombre);
        // A program that is found but does not start is not final: the next name is tried, and the
        // error appears only when the list runs out.
        if (!ruta.isEmpty() && QProcess::startDetached(ruta, {}, sesion_.carpetaAplicacion)) {
            return;
        }
    }
    sesion_.mensajes->MostrarError(QStringLiteral("La calculadora de Windows no está disponible."));
}

void MDI::Contenido() {
    MostrarAyuda(QStringLiteral("index.html"));
}

void MDI::MostrarAyuda(const QString& pagina) {
    // Con una ventana modal abierta, una ayuda que no sea suya quedaría bloqueada.
    QWidget* duena = QApplication::activeModalWidget();
    // If help is itself the modal window, it just changes page.
    if (auto* ayudaModal = qobject_cast<frmAyuda*>(duena)) {
        ayudaModal->MostrarPagina(pagina);
        return;
    }
    if (!duena) {
        duena = this;
    }
    if (ayuda_ && ayuda_->parentWidget() != duena) {
        // The parent decides whether help can be used over a modal window, so it is rebuilt under
        // the new owner. The next test relies on ayuda_ becoming null when its window is
        // destroyed, here or by WA_DeleteOnClose.
        delete ayuda_.data();
    }
    if (!ayuda_) {
        ayuda_ = new frmAyuda(sesion_, duena);
        ayuda_->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!ayuda_->MostrarPagina(pagina)) {
        ayuda_->close();
        return;
    }
    ayuda_->show();
    ayuda_->raise();
    ayuda_->activateWindow();
}

bool MDI::eventFilter(QObject* objeto, QEvent* evento) {
    // The filter sees the events of every object in the application. This test also makes the two
    // casts below valid, because key presses reach window objects that are not widgets too.
    if (evento->type() != QEvent::KeyPress || !objeto->isWidgetType()) {
        return QMainWindow::eventFilter(objeto, evento);
    }
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    auto* control = static_cast<QWidget*>(objeto);
    if (tecla->key() == Qt::Key_F1 && tecla->modifiers() == Qt::NoModifier) {
        MostrarAyuda(frmAyuda::PaginaDe(control));
        // Returning true consumes the key, so neither the focused control nor its parents handle
        // it again.
        return true;
    }
    // Con una ventana modal al frente la barra de menús no recibe teclas ni clics: Alt+U
    // despliega igual el menú de ayuda, sobre esa ventana.
    if (tecla->key() == Qt::Key_U && tecla->modifiers() == Qt::AltModifier &&
        control->window() != this && QApplication::activeModalWidget() != nullptr) {
        menuAyuda_->popup(control->window()->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    // Las copias de respaldo, sobre la ventana modal del frente (la lista de lotes usa Alt+A);
    // no sobre sí mismas ni mientras se restaura.
    if (QKeySequence(tecla->keyCombination()) == kTeclaRespaldos && control->window() != this) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<frmRespaldos*>(modal)) {
            // The modal window is the parent, so the backup window opens above it and can receive
            // input. With no modal window, or with backups already in front, the key follows its
            // normal course.
            frmRespaldos ventana(sesion_, false, modal);
            ventana.exec();
            return true;
        }
    }
    return QMainWindow::eventFilter(objeto, evento);
}

void MDI::AcercaDe() {
    frmAcercaDe acerca(sesion_, this);
    acerca.comienzo = false;
    acerca.exec();
}
