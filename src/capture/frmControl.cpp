#include "capture/frmControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "capture/CallesCargadas.h"
#include "capture/GrillaParcelas.h"
#include "capture/ListadoParcelas.h"
#include "capture/PreferenciasCarga.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "history/frmHistorial.h"
#include "parcel/CapturaParcela.h"
#include "parcel/ReservaParcela.h"
#include "services/ModeloVentana.h"
#include "services/Ventanas.h"
#include "supervision/FiltroTeclas.h"

namespace {

const QString kVisibleBrowsing = QStringLiteral("VISIBLE=%0%1%4%5%;");
const QString kSinVer = QStringLiteral("VISIBLE=;");

// Lo que se escribe o se pega en la calle pierde lo que no se podría guardar ni enviar:
// caracteres fuera de ISO-8859-1 y de control.
class ValidadorLatin1 : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& texto, int& cursor) const override {
        if (PrimerCaracterNoLatin1(texto) < 0) {
            return Acceptable;
        }
        QString limpio;
        limpio.reserve(texto.size());
        int nuevoCursor = cursor;
        for (qsizetype i = 0; i < texto.size(); ++i) {
            if (PrimerCaracterNoLatin1(QString(texto.at(i))) < 0) {
                limpio += texto.at(i);
            } else if (i < cursor) {
                --nuevoCursor;
            }
        }
        texto = limpio;
        cursor = nuevoCursor;
        return Acceptable;
    }
};

}  // namespace

frmControl::frmControl(Sesion& sesion, QWidget* padre) : QDialog(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmControl"));
    // Sin cuadro de control ni minimizar; se agranda o maximiza y la grilla muestra más filas.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setProperty("HelpContextID", 18);
    setProperty("RolSesion", static_cast<int>(sesion_.rol));  // ROL=2 de Importar: supervisor
    new supervision::FiltroTeclas(this, sesion_);  // teclas y pausas para las estadísticas
    QFont letra = font();
    letra.setFamilies({QStringLiteral("Tahoma"), letra.family()});
    setFont(letra);

    listado_ = new ModeloVentana(sesion_.conexionLocal, this);
    grilla_ = new GrillaParcelas(*listado_, this);
    // Filas que no se pudieron leer: un aviso, y la parcela actual se llena cuando se releen.
    connect(listado_, &ModeloVentana::lecturaFallida, this,
            [this](const QString& texto) { sesion_.mensajes->MostrarError(texto); });
    connect(listado_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& desde, const QModelIndex& hasta) {
                const int fila = filaActual();
                if (fila >= desde.row() && fila <= hasta.row()) {
                    mostrarParcela();
                }
            });

    auto* izquierda = new QFrame(this);
    izquierda->setObjectName(QStringLiteral("fraIzquierda"));
    dbgParcela_ = new QTableView(izquierda);
    dbgParcela_->setObjectName(QStringLiteral("dbgParcela"));
    dbgParcela_->setProperty("Tag", QStringLiteral(";ENABLED=%0%1%;"));
    dbgParcela_->setModel(grilla_);
    // Sólo se eligen filas enteras, nunca rangos ni columnas.
    dbgParcela_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgParcela_->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgParcela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgParcela_->setTabKeyNavigation(false);
    dbgParcela_->setWordWrap(false);
    dbgParcela_->verticalHeader()->setDefaultSectionSize(dbgParcela_->fontMetrics().height() + 6);
    dbgParcela_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbgParcela_->verticalHeader()->setFixedWidth(14);
    dbgParcela_->horizontalHeader()->setSectionsClickable(true);
    dbgParcela_->horizontalHeader()->setHighlightSections(false);
    // La nomenclatura se ve entera aunque la letra sea más ancha que la original.
    const int anchoNomen = dbgParcela_->fontMetrics().horizontalAdvance(QStringLiteral(
                               "007-012345-0003 -000000-02-B-0000 -0000 -0000 -0045a")) +
                           16;
    for (int c = 0; c < static_cast<int>(GrillaParcelas::kColumnas.size()); ++c) {
        const auto& col = GrillaParcelas::kColumnas[c];
        const int titulo =
            dbgParcela_->fontMetrics().horizontalAdvance(QString::fromUtf8(col.titulo)) + 20;
        // Planilla y partida tienen hasta seis dígitos.
        const int numero =
            dbgParcela_->fontMetrics().horizontalAdvance(QStringLiteral("999999")) + 12;
        dbgParcela_->setColumnWidth(c, std::max({twips(col.ancho), titulo, c == 4 ? anchoNomen : 0,
                                                 c == 1 || c == 3 ? numero : 0}));
    }
    // El ancho que sobra va a la nomenclatura, no a la última columna.
    dbgParcela_->horizontalHeader()->setStretchLastSection(false);
    dbgParcela_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    dbgParcela_->setMinimumHeight(twips(2175));
    connect(dbgParcela_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &frmControl::OrdenarColumna);
    connect(dbgParcela_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostrarParcela(); });
    connect(dbgParcela_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) {
            modificarDesdeGrilla();
        }
    });
    dbgParcela_->installEventFilter(this);

    QWidget* fraInfo = armarIdentidad(izquierda);
    QWidget* zonaDatos = armarDomicilio(izquierda);
    txtCalle_->setValidator(new ValidadorLatin1(txtCalle_));

    // Al agrandar la ventana sólo crece la grilla; los marcos de la parcela guardan su alto.
    auto* columnaIzq = new QVBoxLayout(izquierda);
    columnaIzq->setContentsMargins(4, 4, 4, 4);
    columnaIzq->addWidget(dbgParcela_, 1);
    columnaIzq->addWidget(fraInfo);
    columnaIzq->addWidget(zonaDatos);
    armarNotaPlanilla(columnaIzq);
    for (QWidget* marco : {fraInfo, zonaDatos}) {
        marco->setSizePolicy(marco->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }

    fraBusqueda_ = armarBusqueda(izquierda);

    QWidget* picMant = FranjaBotones(this);
    armarBotonera(picMant);
    chkContinua_->setChecked(captura::LeerCargaContinua(sesion_));
    connect(chkContinua_, &QCheckBox::toggled, this, &frmControl::fijarCargaContinua);
    registroTiempos_ = qEnvironmentVariable("CALIX_REGISTRO_ENTRADA");

    auto* todo = new QHBoxLayout(this);
    todo->setContentsMargins(0, 0, 0, 0);
    todo->setSpacing(0);
    todo->addWidget(izquierda, 1);
    todo->addWidget(picMant);

    // Abre con la medida del original, nunca más chica de lo que piden la grilla y los marcos;
    // ésa es también su medida mínima, y se agranda desde ahí.
    int anchoGrilla = 18 + dbgParcela_->verticalHeader()->width();
    for (int c = 0; c < grilla_->columnCount(); ++c) {
        anchoGrilla += dbgParcela_->columnWidth(c);
    }
    dbgParcela_->setMinimumWidth(qMax(twips(9255), anchoGrilla));
    const QSize medida = sizeHint().expandedTo(QSize(twips(10575), twips(6570)));
    setMinimumSize(medida);
    resize(medida);

    CFormularioVentanas::InicializarFormulario(this, datosFormulario_, sesion_.mensajes);
    CFormularioVentanas::AsignarImagenes(botones_);
    CFormularioVentanas::AsignarImagenes(botonesBusqueda_);
    // Historial de la parcela actual (F8) y deshacer el último guardado (Ctrl+Z, recorriendo
    // las pendientes); lo deshecho se ve enseguida en su fila.
    new TeclasHistorial(
        this, sesion_, [this] { return filaActualMap(); },
        [this] { return estado_ != Editando && fecha_.isEmpty(); },
        [this](qint64 id) {
            if (const int fila = listado_->FilaDeId(id); fila >= 0) {
                ubicarParcela(id, reubicar(fila));
            }
        });
    setWindowTitle(QStringLiteral("Control de captura - C.U.I.T. ") +
                   CuitConGuiones(sesion_.cuitActual));
}

frmControl::~frmControl() {
    // La reserva de una edición que quedó abierta no espera a vencer.
    if (estado_ == Editando) {
        captura::LiberarParcela(sesion_, idEditado_);
    }
}

QAbstractButton* frmControl::cmdMant(int indice) const {
    return BotonDeIndice(botones_, indice);
}

QAbstractButton* frmControl::cmdBusq(int indice) const {
    return botonesBusqueda_.value(indice);
}

void frmControl::preparar(const QString& titulo, const QString& fecha) {
    fecha_ = fecha;
    try {
        // Lo que hace la carga de la ventana.
        partido_ = CFormulario::BuscarValor(sesion_.conexionLocal, QStringLiteral("Parcelas"),
                                            QStringLiteral("par_pdo"), sesion_.condicionActual, 0)
                       .toInt();
        llenarCodigos(partido_, 0);
        llenarLocalidades(captura::ConsultaLocalidades(partido_), 0);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    acotadas_ = false;
    CentrarFormulario(this, 2, 2);
    // Cada operador la encuentra de la medida (o maximizada) en que la dejó.
    restoreGeometry(captura::LeerMedidaVentana(sesion_));
    setWindowTitle(titulo);
    estado_ = Abierto;
    sentidoOrden_ = 1;
    orden_ = captura::kOrdenInicial;
    try {
        leerListado(orden_);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    // Se abre donde está el trabajo: en la primera parcela sin cargar del orden de la planilla.
    if (fecha_.trimmed().isEmpty() && hayFilas()) {
        try {
            abrirEnSuPlanilla();
        } catch (const ErrorBase& e) {
            sesion_.mensajes->MostrarError(e.descripcion());
        }
    }
    // La marca queda en la planilla, la primera clave del orden con que se abre.
    qint16 marca = 0;
    CFormularioVentanas::MarcarOrden(dbgParcela_->horizontalHeader(), 2, marca, 0);
    seccionMarcada_ = dbgParcela_->horizontalHeader()->sortIndicatorSection();
    flechaMarcada_ = dbgParcela_->horizontalHeader()->sortIndicatorOrder();
}

void frmControl::inicializo(const QString& titulo, const QString& fecha) {
    preparar(titulo, fecha);
    QApplication::restoreOverrideCursor();
    exec();
    QApplication::processEvents();
}

void frmControl::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (!activado_) {
        activado_ = true;
        activar();
    }
}

bool frmControl::hayFilas() const {
    return listado_->rowCount() > 0;
}

int frmControl::filaActual() const {
    return dbgParcela_->currentIndex().isValid() ? dbgParcela_->currentIndex().row() : -1;
}

void frmControl::irAFila(int fila) {
    if (fila < 0 || fila >= grilla_->rowCount()) {
        return;
    }
    const QModelIndex i = grilla_->index(fila, 0);
    dbgParcela_->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dbgParcela_->scrollTo(i);
}

void frmControl::irAParcela(qint64 id) {
    irAFila(listado_->FilaDeId(id));
}

void frmControl::leerListado(const QString& orden) {
    const captura::ConsultaListado consulta = captura::Listado(sesion_, fecha_);
    listado_->Fijar(consulta.sql, consulta.parametros, orden);
    listado_->Cargar();
    listadoVigente_ = orden == captura::kOrdenInicial;
    ultimaBusquedaFallo_ = false;
    FijarEstado(estado_);
    if (hayFilas()) {
        irAFila(0);
    }
    mostrarParcela();
}

void frmControl::FijarEstado(int nuevoEstado) {
    // Los estados de recorrido se ajustan a si el listado tiene filas.
    if (nuevoEstado == Editado || nuevoEstado == EditadoVacio) {
        nuevoEstado = hayFilas() ? Editado : EditadoVacio;
    } else if (nuevoEstado == Abierto || nuevoEstado == AbiertoVacio) {
        nuevoEstado = hayFilas() ? Abierto : AbiertoVacio;
    }
    estado_ = static_cast<Estado>(nuevoEstado);
    calleSugerida_ = false;
    CFormularioVentanas::AplicarEstado(this, QString::number(estado_), true, true);
}

void frmControl::activar() {
    try {
        // La apertura ya leyó el listado en el orden inicial: no hace falta leerlo otra vez.
        if (!listadoVigente_) {
            leerListado(captura::kOrdenInicial);
        }
        const qint32 total = CFormulario::ContarRegistros(
            sesion_.conexionLocal, QStringLiteral("Parcelas"), sesion_.condicionActual);
        QAbstractButton* importarB = cmdMant(2);
        importarB->setProperty("Tag", QStringLiteral(";ACC=IMPORTAR;ENABLED=%0%1%4%5%;") +
                                          (total <= 0 ? kVisibleBrowsing : kSinVer));
        const bool editable = total > 0 && fecha_.trimmed().isEmpty();
        cmdMant(0)->setProperty("Tag", QStringLiteral(";ACC=NOUBICADA;ENABLED=%0%1%4%5%;") +
                                           (editable ? kVisibleBrowsing : kSinVer));
        cmdMant(1)->setProperty("Tag", QStringLiteral(";ACC=M;ENABLED=%0%1%4%5%;") +
                                           (editable ? kVisibleBrowsing : kSinVer));
        FijarEstado(estado_);
        if (total > 0 && !hayFilas()) {
            sesion_.cajas->Mostrar(QStringLiteral("No Existen Domicilios a Relevar"),
                                   QStringLiteral("Atención !!!"), CajaSistema::Icono::Exclamacion);
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmControl::OrdenarColumna(int columna) {
    if (estado_ == Editando) {
        return;
    }
    QHeaderView* encabezado = dbgParcela_->horizontalHeader();
    const qint16 sentidoAntes = sentidoOrden_;
    try {
        CFormularioVentanas::MarcarOrden(encabezado, columna + 1, sentidoOrden_, 0);
        const QString orden = captura::OrdenDeColumna(columna, sentidoOrden_);
        leerListado(orden.isEmpty() ? orden_ : orden);
        if (!orden.isEmpty()) {
            orden_ = orden;
        }
        seccionMarcada_ = encabezado->sortIndicatorSection();
        flechaMarcada_ = encabezado->sortIndicatorOrder();
    } catch (const ErrorBase& e) {
        // Las filas quedaron en el orden anterior: la flecha y el sentido vuelven a decirlo.
        sentidoOrden_ = sentidoAntes;
        encabezado->setSortIndicator(seccionMarcada_, flechaMarcada_);
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmControl::ubicarBusqueda() {
    // Sobre los marcos de la parcela, debajo de la grilla.
    const QRect grilla = dbgParcela_->geometry();
    const int ancho = qMax(twips(8895), fraBusqueda_->sizeHint().width());
    const int alto = qMax(twips(2055), fraBusqueda_->sizeHint().height());
    fraBusqueda_->setGeometry(grilla.left(), grilla.bottom() + 4, ancho, alto);
}

void frmControl::resizeEvent(QResizeEvent* evento) {
    QDialog::resizeEvent(evento);
    // La grilla cambió de alto: el panel abierto la sigue.
    if (fraBusqueda_->isVisible()) {
        ubicarBusqueda();
    }
}

void frmControl::mostrarBusqueda(bool visible) {
    if (visible) {
        ubicarBusqueda();
        fraBusqueda_->raise();
        fraBusqueda_->show();
        camposBusqueda_.first()->setFocus();
    } else {
        fraBusqueda_->hide();
        dbgParcela_->setFocus();
    }
}

void frmControl::buscar() {
    captura::Busqueda busqueda;
    for (QLineEdit* c : camposBusqueda_) {
        busqueda.textos << c->text();
    }
    auto marca = [](const QList<QCheckBox*>& par) {
        return par[0]->isChecked()   ? captura::Marca::Si
               : par[1]->isChecked() ? captura::Marca::No
                                     : captura::Marca::Ninguna;
    };
    busqueda.cargada = marca(chkCargada_);
    busqueda.ubicada = marca(chkUbicada_);
    const captura::Criterio criterio = captura::CriterioBusqueda(busqueda);
    if (!criterio.sql.isEmpty()) {
        const int desde = criterio.siguiente ? filaActual() + 1 : 0;
        const int fila = listado_->Buscar(criterio.sql, criterio.parametros, desde);
        ultimaBusquedaFallo_ = fila < 0;
        if (fila >= 0) {
            irAFila(fila);
        }
    }
    // Si la última búsqueda no encontró nada el panel queda abierto para corregirla.
    if (!ultimaBusquedaFallo_) {
        mostrarBusqueda(false);
    }
}

void frmControl::importar() {
    if (abrirImportacion) {
        abrirImportacion();
    }
    // Al volver se lee el listado una sola vez, en el orden del usuario, y se activa la ventana
    // sobre esa lectura: el final es el mismo que leerlo en el orden inicial y luego en el suyo.
    leerListado(orden_);
    listadoVigente_ = true;
    activar();
    QApplication::restoreOverrideCursor();
    // Se vuelve a la grilla: Intro o "Mod" siguen desde ahí.
    dbgParcela_->setFocus(Qt::OtherFocusReason);
}

void frmControl::salir() {
    captura::GuardarMedidaVentana(sesion_, saveGeometry());
    hide();
    done(QDialog::Accepted);
}

void frmControl::Accion(QAbstractButton* boton) {
    QString acc;
    CFormularioVentanas::LeerTag(CFormularioVentanas::Etiqueta(boton), QStringLiteral("ACC"), acc);
    const bool delPanel = botonesBusqueda_.contains(boton);
    try {
        if (acc == QLatin1String("BUSCAR")) {
            if (delPanel) {
                buscar();
            } else {
                mostrarBusqueda(fraBusqueda_->isHidden());
            }
        } else if (acc == QLatin1String("C")) {
            if (delPanel) {
                mostrarBusqueda(false);
            } else {
                cancelar();
            }
        } else if (acc == QLatin1String("M")) {
            modificar();
        } else if (acc == QLatin1String("O")) {
            const int antes = filaActual();
            if (aceptar() && chkContinua_->isChecked()) {
                seguirCargando(antes, filaActual());
            }
        } else if (acc == QLatin1String("NOUBICADA")) {
            noUbicada();
        } else if (acc == QLatin1String("IMPORTAR")) {
            importar();
        } else if (acc == QLatin1String("S")) {
            salir();
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmControl::reject() {
    // Esc cierra el panel de búsqueda o cancela la edición; la ventana se deja con "Salir".
    if (fraBusqueda_->isVisible()) {
        mostrarBusqueda(false);
    } else if (estado_ == Editando) {
        Accion(cmdMant(4));
    }
}

void frmControl::keyPressEvent(QKeyEvent* evento) {
    if (teclaDeCorrido(evento)) {
        evento->accept();
        return;
    }
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        // Enter busca desde el panel y acepta la edición; en la grilla no hace nada.
        QWidget* foco = focusWidget();
        if (fraBusqueda_->isVisible() && foco && fraBusqueda_->isAncestorOf(foco)) {
            Accion(cmdBusq(0));
        } else if (estado_ == Editando && !fraBusqueda_->isVisible()) {
            Accion(cmdMant(3));
        }
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void frmControl::modificarDesdeGrilla() {
    // Como "Mod", sólo donde se ofrece: pendientes de un lote con parcelas, recorriendo.
    QAbstractButton* mod = cmdMant(1);
    if (!mod->isVisibleTo(this) || !mod->isEnabled() || filaActual() < 0) {
        return;
    }
    if (fraBusqueda_->isVisible()) {
        mostrarBusqueda(false);
    }
    Accion(mod);
}

void frmControl::fijarTabActividad() {
    // Tab entra a la actividad por la opción marcada (o por "Si" si no hay ninguna); las flechas
    // pasan a la otra. Qt deja la parada en la última que tuvo el foco, que puede no ser esa.
    QRadioButton* parada = opActividad_[1]->isChecked() ? opActividad_[1] : opActividad_[0];
    for (QRadioButton* o : opActividad_) {
        o->setFocusPolicy(o == parada ? Qt::StrongFocus : Qt::ClickFocus);
    }
}
