#include "import/frmImporta.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/Sesion.h"
#include "import/FormatoImportacion.h"
#include "import/LectorLineas.h"
#include "services/CFormularioVentanas.h"
#include "services/Ventanas.h"

namespace {

QGroupBox* marco(const QString& titulo, QWidget* padre) {
    auto* m = new QGroupBox(titulo, padre);
    QFont letra = m->font();
    letra.setBold(true);
    m->setFont(letra);
    m->setStyleSheet(QStringLiteral("QGroupBox { color: %1; }").arg(Colores::Titulo.name()));
    return m;
}

}  // namespace

frmImporta::frmImporta(Sesion& s, QWidget* padre) : QDialog(padre), ControlImportacion(s) {
    setObjectName(QStringLiteral("frmImporta"));
    // Sin menú de control ni botones de minimizar o maximizar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(8805), twips(7140));

    fmeSelec_ = marco(QStringLiteral("Tipo de registro"), this);
    fmeSelec_->setObjectName(QStringLiteral("fmeSelec"));
    auto* Label2 = new QLabel(QStringLiteral("Varesta de Domicilios"), fmeSelec_);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFrameShape(QFrame::Box);
    Label2->setFont(QApplication::font());
    cmdConfigurar_ = new QPushButton(QStringLiteral("&Configurar tipo de registro"), fmeSelec_);
    cmdConfigurar_->setObjectName(QStringLiteral("cmdConfigurar"));
    cmdConfigurar_->setEnabled(false);
    cmdConfigurar_->setFont(QApplication::font());
    auto* filaSelec = new QHBoxLayout(fmeSelec_);
    filaSelec->addWidget(Label2, 1);
    filaSelec->addWidget(cmdConfigurar_);

    fmeFormato_ = marco(QStringLiteral("Formato del archivo de texto origen"), this);
    fmeFormato_->setObjectName(QStringLiteral("fmeFormato"));
    grdDatos_ = new QTableWidget(fmeFormato_);
    grdDatos_->setObjectName(QStringLiteral("grdDatos"));
    grdDatos_->setFont(QApplication::font());
    // Sólo lectura pero habilitada: se recorre con la rueda, la barra y las flechas.
    grdDatos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDatos_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDatos_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDatos_->setTabKeyNavigation(false);
    grdDatos_->verticalHeader()->hide();
    grdDatos_->verticalHeader()->setDefaultSectionSize(grdDatos_->fontMetrics().height() + 8);
    cmdImportar_ = new QPushButton(
        QStringLiteral("&Seleccionar archivo de origen para la importación ........."),
        fmeFormato_);
    cmdImportar_->setObjectName(QStringLiteral("cmdImportar"));
    cmdImportar_->setFont(QApplication::font());
    auto* columnaFormato = new QVBoxLayout(fmeFormato_);
    columnaFormato->addWidget(grdDatos_, 1);
    columnaFormato->addWidget(cmdImportar_);

    fmeResultados_ = marco(QStringLiteral("Resultado de la importación"), this);
    fmeResultados_->setObjectName(QStringLiteral("fmeResultados"));
    rchTB_ = new QPlainTextEdit(fmeResultados_);
    rchTB_->setObjectName(QStringLiteral("rchTB"));
    rchTB_->setReadOnly(true);
    rchTB_->setFont(QApplication::font());
    // La línea del resultado lleva la ruta entera del archivo: se parte en lugar de cortarse.
    rchTB_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rchTB_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    cmdResulGra_ = new QPushButton(QStringLiteral("&Guardar resultados"), fmeResultados_);
    cmdResulGra_->setObjectName(QStringLiteral("cmdResulGra"));
    cmdResulGra_->setFont(QApplication::font());
    lblEstado_ = new QLabel(QStringLiteral("Importando:"), fmeResultados_);
    lblEstado_->setObjectName(QStringLiteral("lblEstado"));
    lblEstado_->setFont(QApplication::font());
    auto* columnaResultados = new QVBoxLayout(fmeResultados_);
    columnaResultados->addWidget(rchTB_, 1);
    auto* pie = new QHBoxLayout;
    pie->addWidget(lblEstado_, 1);
    pie->addWidget(cmdResulGra_);
    columnaResultados->addLayout(pie);

    cmdSalir_ = new QPushButton(QStringLiteral("Salir"), this);
    cmdSalir_->setObjectName(QStringLiteral("cmdSalir"));
    cmdSalir_->setProperty("Tag", QStringLiteral("S"));
    // El botón muestra sólo su imagen: el nombre es para quien no la ve.
    cmdSalir_->setAccessibleName(QStringLiteral("Salir"));
    picMant_ = new QLabel(this);
    picMant_->setObjectName(QStringLiteral("picMant"));
    picMant_->setFixedWidth(twips(1000));
    picMant_->setAutoFillBackground(true);
    QPalette fondo = picMant_->palette();
    fondo.setColor(QPalette::Window, Colores::Fondo);
    picMant_->setPalette(fondo);
    auto* barraLateral = new QVBoxLayout(picMant_);
    barraLateral->addWidget(cmdSalir_);
    barraLateral->addStretch();

    barraProg_ = new QProgressBar(this);
    barraProg_->setObjectName(QStringLiteral("barraProg"));
    barraProg_->setTextVisible(false);
    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1_->setSizeGripEnabled(false);
    panel_ = new QLabel(StatusBar1_);
    StatusBar1_->addWidget(panel_, 1);

    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(fmeSelec_);
    izquierda->addWidget(fmeFormato_, 1);
    izquierda->addWidget(fmeResultados_, 1);
    auto* cuerpo = new QHBoxLayout;
    cuerpo->addLayout(izquierda, 1);
    cuerpo->addWidget(picMant_);
    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(0, 0, 0, 0);
    todo->setSpacing(2);
    auto* margen = new QVBoxLayout;
    margen->setContentsMargins(6, 6, 0, 0);
    margen->addLayout(cuerpo, 1);
    todo->addLayout(margen, 1);
    todo->addWidget(barraProg_);
    todo->addWidget(StatusBar1_);

    connect(cmdImportar_, &QPushButton::clicked, this, &frmImporta::cmdImportar_Click);
    connect(cmdResulGra_, &QPushButton::clicked, this, &frmImporta::cmdResulGra_Click);
    connect(cmdSalir_, &QPushButton::clicked, this, &frmImporta::cmdSalir_Click);

    // Carga: centrada, sin la vista de resultados, en su estado normal.
    CentrarFormulario(this, 2, 2);
    FijarVista(Vista::Normal);
}

frmImporta::~frmImporta() {
    capturarTeclas(false);
    punteroEspera(false);
}

QString frmImporta::panelEstado() const {
    return panel_->text();
}

void frmImporta::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    activar();
}

void frmImporta::activar() {
    try {
        cargarFormato();
    } catch (const ErrorBase& e) {
        sesion.mensajes->MostrarError(e.descripcion());
    }
    FijarVista(Vista::Normal);
    setWindowTitle(QStringLiteral("Importación           C.U.I.T. ") + sesion.cuitActual);
    // "Salir" pasa a ser el texto de ayuda y el botón muestra su imagen.
    cmdSalir_->setToolTip(QStringLiteral("Salir"));
    cmdSalir_->setText(QString());
    CFormularioVentanas::AsignarImagenes({cmdSalir_});
}

void frmImporta::cargarFormato() {
    const QStringList encabezado = EncabezadoFormato();
    grdDatos_->hide();
    grdDatos_->clear();
    grdDatos_->setColumnCount(encabezado.size());
    grdDatos_->setHorizontalHeaderLabels(encabezado);
    const QList<QStringList> filas = ::cargarFormato(sesion.conexionSistema);
    grdDatos_->setRowCount(static_cast<int>(filas.size()));
    for (int f = 0; f < filas.size(); ++f) {
        for (int c = 0; c < filas[f].size(); ++c) {
            grdDatos_->setItem(f, c, new QTableWidgetItem(filas[f][c]));
        }
    }
    // Rubro y SubRubro, de un twip en el diseño, se ocultan del todo: a su ancho mínimo sólo
    // mostraban un pedazo del título. Las demás toman su ancho de diseño o el que piden su
    // título y sus textos, para que nada se vea cortado.
    const int anchos[] = {1, 1, 3600, 1600, 650, 650};
    QHeaderView* titulos = grdDatos_->horizontalHeader();
    for (int c = 0; c < encabezado.size(); ++c) {
        const bool agrupa = c < 2;
        grdDatos_->setColumnHidden(c, agrupa);
        if (agrupa) {
            continue;
        }
        int ancho = qMax(twips(anchos[c]), titulos->sectionSizeHint(c));
        for (const QStringList& fila : filas) {
            ancho = qMax(ancho, grdDatos_->fontMetrics().horizontalAdvance(fila.value(c)) + 12);
        }
        grdDatos_->setColumnWidth(c, ancho);
    }
    // El concepto toma lo que sobra: así "Desde" y "Hasta" entran sin correr la grilla.
    titulos->setSectionResizeMode(2, QHeaderView::Stretch);
    titulos->setFixedHeight(qMax(twips(300), titulos->sizeHint().height()));
    grdDatos_->show();
}

void frmImporta::FijarVista(Vista nueva) {
    vista_ = nueva;
    const bool normal = nueva == Vista::Normal;
    const bool corrida = nueva == Vista::Corrida;
    fmeSelec_->setVisible(normal);
    cmdImportar_->setVisible(normal);
    fmeFormato_->setVisible(normal);
    fmeResultados_->setVisible(!normal);
    cmdResulGra_->setVisible(nueva == Vista::Resultados);
    lblEstado_->setVisible(corrida);
    barraProg_->setVisible(corrida);
    switch (nueva) {
        case Vista::Normal:
            cmdSalir_->show();
            cmdSalir_->setDefault(true);
            vaciarResultados();
            break;
        case Vista::Corrida:
            break;
        case Vista::Resultados:
            punteroEspera(false);
            break;
    }
}

void frmImporta::cmdImportar_Click() {
    QString ruta;
    try {
        QApplication::processEvents();
        ruta = sesion.dialogos->AbrirArchivo(QStringLiteral("Abrir"), kFiltroOrigen);
        QApplication::processEvents();
    } catch (const ErrorBase& e) {
        sesion.mensajes->MostrarError(e.descripcion());
    }
    if (ruta.isEmpty()) {
        return;
    }
    // Una carpeta o un dispositivo no son un archivo que se pueda importar.
    const QString problema = ArchivoNoImportable(ruta);
    if (!problema.isEmpty()) {
        sesion.mensajes->MostrarAdvertencia(problema);
        return;
    }
    FijarVista(Vista::Corrida);
    repaint();
    QApplication::processEvents();
    Importar(ruta);
    sincronizarResultados();
    if (vista_ == Vista::Resultados) {
        // El foco queda a la vista en "Salir", ya habilitado (Intro vuelve al formato; Esc
        // cierra la ventana).
        cmdSalir_->setDefault(true);
        cmdSalir_->setFocus(Qt::OtherFocusReason);
    }
    // Terminada la corrida ya no hay nada que cancelar; el aviso de una cancelación queda.
    if (panelEstado() == QLatin1String("Presione ESC para cancelar el proceso")) {
        mostrarPanel(QString());
    }
}

void frmImporta::cmdResulGra_Click() {
    const QString ruta = sesion.dialogos->GuardarArchivo(
        QStringLiteral("Guardar resultados"), QStringLiteral("Archivos de texto (*.txt)"));
    if (ruta.isEmpty()) {
        return;
    }
    // Cancelar termina la acción en silencio; un fallo (disco lleno) se avisa.
    QString error;
    if (!GuardarResultados(ruta, &error)) {
        sesion.mensajes->MostrarError(error);
    }
}

void frmImporta::cmdSalir_Click() {
    if (!cmdSalir_->isEnabled()) {
        return;
    }
    if (vista_ != Vista::Normal) {
        FijarVista(Vista::Normal);
        return;
    }
    hide();
    QApplication::processEvents();
    done(QDialog::Accepted);
}

void frmImporta::reject() {
    // ESC fuera de una corrida cierra la ventana, también desde los resultados (el botón
    // "Salir" vuelve de ellos al formato); durante una corrida lo atiende la captura de teclas.
    if (EnCorrida()) {
        return;
    }
    if (vista_ != Vista::Normal) {
        FijarVista(Vista::Normal);
    }
    cmdSalir_Click();
}

void frmImporta::closeEvent(QCloseEvent* evento) {
    if (EnCorrida()) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

bool frmImporta::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        teclaEscape();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void frmImporta::mostrarEstado(const QString& texto) {
    lblEstado_->setText(texto);
    lblEstado_->repaint();
}

void frmImporta::mostrarPanel(const QString& texto) {
    panel_->setText(texto);
}

void frmImporta::resultadosCambiados() {
    // Durante una corrida el texto se pasa a la vista cuando corren los eventos.
    resultadosPendientes_ = true;
    if (!EnCorrida()) {
        sincronizarResultados();
    }
}

void frmImporta::sincronizarResultados() {
    if (!resultadosPendientes_) {
        return;
    }
    resultadosPendientes_ = false;
    QString texto = Resultados();
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    rchTB_->setPlainText(texto);
}

void frmImporta::mostrarProgreso(qint64 minimo, qint64 maximo, qint64 valor) {
    // La barra es de 32 bits: un archivo más grande se muestra a escala.
    qint64 escala = 1;
    while (maximo / escala > std::numeric_limits<int>::max()) {
        escala *= 2;
    }
    barraProg_->setRange(static_cast<int>(minimo / escala), static_cast<int>(maximo / escala));
    barraProg_->setValue(static_cast<int>(qBound(minimo, valor, qMax(minimo, maximo)) / escala));
}

void frmImporta::procesarEventos() {
    sincronizarResultados();
    QApplication::processEvents();
}

void frmImporta::capturarTeclas(bool activo) {
    if (activo) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

void frmImporta::habilitarSalir(bool habilitado) {
    cmdSalir_->setEnabled(habilitado);
}

void frmImporta::punteroEspera(bool espera) {
    if (espera == esperando_) {
        return;
    }
    esperando_ = espera;
    if (espera) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void frmImporta::avisar(const Aviso& aviso) {
    MostrarAvisos({aviso}, sesion.mensajes, sesion.cajas);
}

bool frmImporta::decidir(const Pregunta& pregunta) {
    return Decidir(PreguntarCon(sesion.mensajes), pregunta);
}

void frmImporta::vistaResultados() {
    sincronizarResultados();
    FijarVista(Vista::Resultados);
}
