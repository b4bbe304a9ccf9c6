/*
 * Runs the modal window that lists the lots, with a tree, totals and action buttons for the chosen
 * one. The current row belongs to lista_ and the grid mirrors it; MostrarSeleccion carries that
 * row to the session, where the tree, the totals and the other windows read it. Buttons reach
 * Accion, which picks the branch by the ACC letter of the Tag, and FijarEstado applies estado_ to
 * the controls. preparar has to run before the window is shown. version_ keeps the data version of
 * the last read, so that activating the window reads again only after a change.
 */
#include "batches/frmListaDDJJ.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "backup/Respaldos.h"
#include "batches/PlanillasLista.h"
#include "capture/frmControl.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "history/frmHistorial.h"
#include "output/FrmRutaXml.h"
#include "output/frmGenerando.h"
#include "quality/Calidad.h"
#include "quality/frmCalidad.h"
#include "services/Ventanas.h"
#include "services/frmBotones.h"
#include "supervision/ExportaCsv.h"
#include "supervision/SegundaCarga.h"
#include "supervision/frmEstadisticas.h"
#include "supervision/frmVerificacion.h"

namespace {

// Object name of the widget that holds txtNro_; MostrarRegistro, LimpiarControles and ValidarDatos
// receive it to work on that part of the form.
const QString kMarco = QStringLiteral("fmeAux");

// The first number is the one cmdMant looks for (1 Xml, 4 Acep, 5 Canc) and ACC is the letter
// Accion compares. That letter is not always the one underlined: "Ace&p" carries ACC=O and
// "Exp&ortar" carries ACC=P. A new button needs a free number, a free letter and its branch in
// Accion.
const DefBoton kBotones[] = {
    {0, "&Agregar", "Agregar", ";ACC=A;ENABLED=!4;VISIBLE=!4;ROL=2;"},
    {1, "&Xml", "Generar Archivo de Resultados", ";ACC=X;ENABLED=6;VISIBLE=6;ROL=2;"},
    {2, "&Eliminar", "Eliminar", ";ACC=E;ENABLED=6;VISIBLE=6;ROL=2;"},
    {4, "Ace&p", "Aceptar", ";ACC=O;ENABLED=8;VISIBLE=8;"},
    {5, "&Canc", "Cancelar", ";ACC=C;ENABLED=8;VISIBLE=8;"},
    {6, "&Salir", "Salir", ";ACC=S;ENABLED=!7;VISIBLE=!7;"},
    {7, "&Historial", "Historial de cambios del lote", ";ACC=H;ENABLED=6;VISIBLE=6;"},
    // Supervisión.
    {10, "&Verificar", "Verificar por segunda carga", ";ACC=V;ENABLED=6;VISIBLE=6;ROL=2;"},
    {11, "Es&tadísticas", "Estadísticas del trabajo", ";ACC=T;ENABLED=6;VISIBLE=6;"},
    {12, "Exp&ortar", "Exportar las parcelas a CSV", ";ACC=P;ENABLED=6;VISIBLE=6;ROL=2;"},
    {13, "Ca&lidad", "Calidad de los domicilios", ";ACC=L;ENABLED=6;VISIBLE=6;"},
    {14, "Pla&nillas", "Planillas: asignar, aprobar y devolver", ";ACC=N;ENABLED=6;VISIBLE=6;"},
};

// In the order of TotalVaresta, one per total: the constructor pairs label i with box i, and
// MostrarSeleccion writes total i there.
const char* const kRotulos[] = {
    "Parcelas Importadas:",   "Parcelas Identificadas:", "Pendientes de Carga:",
    "Parcelas Informadas:",   "Total de Partidos:",      "Parcelas No Ubicadas:",
    "Cargadas/No Informadas:"};

}  // namespace

frmListaDDJJ::frmListaDDJJ(Sesion& sesion, QWidget* padre)
    : QDialog(padre), sesion_(sesion), lista_(sesion) {
    setObjectName(QStringLiteral("frmListaDDJJ"));
    tituloBase_ = QStringLiteral("Datos del Varesta de Domicilios");
    setWindowTitle(tituloBase_);
    // Borde fijo y sin cuadro de control: se sale sólo con "Salir".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("HelpContextID", 17);
    setProperty("RolSesion", static_cast<int>(sesion_.rol));  // ROL=2 de los botones: supervisor

    grdDatos_ = new QTableView(this);
    grdDatos_->setObjectName(QStringLiteral("grdDatos"));
    // The numbers in the Tags are values of estado_, which FijarEstado passes as text to
    // AplicarEstado. Renumbering the states means changing these strings as well.
    grdDatos_->setProperty("Tag", QStringLiteral(";ENABLED=6;"));
    modelo_ = new QStandardItemModel(0, 3, this);
    modelo_->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Informada"),
                                        QStringLiteral("Ultima Fecha Informada")});
    grdDatos_->setModel(modelo_);
    grdDatos_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDatos_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDatos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab sale de la grilla hacia el árbol y los botones; entre celdas se anda con las flechas.
    grdDatos_->setTabKeyNavigation(false);
    grdDatos_->verticalHeader()->hide();
    grdDatos_->horizontalHeader()->setSectionsClickable(true);
    grdDatos_->setColumnWidth(0, 62);
    grdDatos_->setColumnWidth(1, 80);
    grdDatos_->setColumnWidth(2, 170);
    // The three columns add up to 312 and the minimum is 336; it has to follow any change in their
    // widths.
    grdDatos_->setMinimumWidth(62 + 80 + 170 + 24);
    grdDatos_->verticalHeader()->setDefaultSectionSize(grdDatos_->fontMetrics().height() + 8);
    connect(grdDatos_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &frmListaDDJJ::OrdenarColumna);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection made to the earlier one would not follow it.
    connect(grdDatos_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& actual) { alCambiarFila(actual.row()); });

    tvwDatos_ = new QTreeWidget(this);
    tvwDatos_->setObjectName(QStringLiteral("tvwDatos"));
    tvwDatos_->setProperty("Tag", QStringLiteral(";ENABLED=6;VISIBLE=6;"));
    tvwDatos_->setHeaderHidden(true);
    tvwDatos_->setIconSize(QSize(20, 20));
    tvwDatos_->installEventFilter(this);
    connect(tvwDatos_, &QTreeWidget::itemDoubleClicked, this, [this] { AbrirNodo(); });
    // Only the root node swaps its image when it opens or closes; the others keep the one
    // MarcarNodo gave them. Both connections take a copy of this lambda, since the local variable
    // ends with the constructor.
    auto imagenMain = [this](QTreeWidgetItem* nodo, bool abierta) {
        if (nodo->data(0, kRolClave).toString() == QLatin1String("main")) {
            ponerImagen(nodo, abierta ? QStringLiteral("abierta") : QStringLiteral("cerrada"));
        }
    };
    connect(tvwDatos_, &QTreeWidget::itemExpanded, this,
            [imagenMain](QTreeWidgetItem* n) { imagenMain(n, true); });
    connect(tvwDatos_, &QTreeWidget::itemCollapsed, this,
            [imagenMain](QTreeWidgetItem* n) { imagenMain(n, false); });

    // Marco del lote elegido: número (editable sólo en el alta) y totales.
    auto* marco = new QGroupBox(QStringLiteral("Varesta Seleccionado"), this);
    auto* fmeAux = new QWidget(marco);
    fmeAux->setObjectName(kMarco);
    fmeAux->setProperty("Tag", QStringLiteral(";ENABLED=8;"));
    txtNro_ = new QLineEdit(fmeAux);
    txtNro_->setObjectName(QStringLiteral("txtNro"));
    txtNro_->setAccessibleName(QStringLiteral("Número de Varesta"));
    txtNro_->setProperty(
        "Tag",
        QStringLiteral("ENABLED=%0%1%2%4%6%8%;VISIBLE=%0%1%2%4%6%8%;REQ=SI;DEF=;DTA=dtaDatos;"));
    txtNro_->setProperty("DataField", QStringLiteral("numero"));
    // Sólo dígitos; cinco alcanzan para que el motor rechace lo que excede su campo.
    txtNro_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), txtNro_));
    txtNro_->setMaximumWidth(90);
    txtNro_->setAlignment(Qt::AlignRight);
    txtNro_->installEventFilter(this);
    auto* filaNro = new QHBoxLayout(fmeAux);
    filaNro->setContentsMargins(0, 0, 0, 0);
    auto* lblNro = new QLabel(QStringLiteral("Número de Varesta:"), fmeAux);
    lblNro->setBuddy(txtNro_);
    filaNro->addWidget(lblNro);
    filaNro->addWidget(txtNro_);
    filaNro->addStretch();

    auto* totales = new QGridLayout;
    for (int i = 0; i < CantidadTotales; ++i) {
        auto* caja = new QLineEdit(marco);
        caja->setObjectName(QStringLiteral("txtInfo"));
        caja->setProperty("Index", i);
        caja->setReadOnly(true);
        caja->setFocusPolicy(Qt::NoFocus);
        caja->setAlignment(Qt::AlignRight);
        caja->setMaximumWidth(110);
        totales->addWidget(new QLabel(QString::fromUtf8(kRotulos[i]), marco), i, 0);
        totales->addWidget(caja, i, 1);
        txtInfo_ << caja;
    }
    auto* columnaMarco = new QVBoxLayout(marco);
    columnaMarco->addWidget(fmeAux);
    columnaMarco->addLayout(totales);
    columnaMarco->addStretch();

    // Botonera.
    auto* picMant = new QWidget(this);
    picMant->setObjectName(QStringLiteral("picMant"));
    auto* columnaBotones = new QVBoxLayout(picMant);
    columnaBotones->setContentsMargins(0, 0, 0, 0);
    for (const DefBoton& d : kBotones) {
        QPushButton* b = BotonMant(d, picMant, [this](QAbstractButton* p) { Accion(p); });
        b->installEventFilter(this);
        columnaBotones->addWidget(b);
        botones_ << b;
    }
    columnaBotones->addStretch();

    auto* stbDDJJ = new QStatusBar(this);
    stbDDJJ->setObjectName(QStringLiteral("stbDDJJ"));
    stbDDJJ->setSizeGripEnabled(false);

    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(grdDatos_, 3);
    izquierda->addWidget(tvwDatos_, 2);
    auto* cuerpo = new QHBoxLayout;
    cuerpo->addLayout(izquierda, 1);
    cuerpo->addWidget(marco);
    cuerpo->addWidget(picMant);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(cuerpo);
    todo->addWidget(stbDDJJ);
    resize(760, 440);

    CFormularioVentanas::InicializarFormulario(this, datosFormulario_, sesion_.mensajes);
    CFormularioVentanas::AsignarImagenes(botones_);
    // Accion, AbrirNodo and GenerarResultados open other windows through these members, so a
    // caller can replace one without touching the flow. The ones set here that capture this are
    // valid only while the form lives.
    generarResultados = [this] { GenerarResultados(); };
    abrirHistorial = [this] {
        frmHistorial historial(sesion_, std::nullopt, this);
        historial.ejecutar();
    };
    // The parent is the window that asks, so the parcel opens over frmCalidad and not behind it.
    abrirParcela = [this](qint64 id, QWidget& padre) {
        frmControl control(sesion_, &padre);
        control.preparar(QStringLiteral("Detalle de Planillas de Varesta "), QString());
        control.irAParcela(id);
        control.exec();
        QApplication::processEvents();
    };
    abrirVentana = [](QDialog& ventana) {
        CentrarFormulario(&ventana, 2, 2);
        ventana.exec();
        QApplication::processEvents();
    };
    generar = [this](Sesion& sesion, const QString& ruta) {
        frmGenerando avance(this);
        return avance.Generar(sesion, ruta);
    };
    elegirDestino = [this](QString& ruta) {
        FrmRutaXml destino(sesion_, this);
        destino.ejecutar();
        QApplication::processEvents();
        // On cancelling, ruta stays untouched and the false makes GenerarResultados stop before
        // generating.
        if (!destino.CerroAceptando()) {
            return false;
        }
        ruta = destino.DevolverRuta();
        return true;
    };
    connect(txtNro_, &QLineEdit::returnPressed, this, [this] {
        if (QAbstractButton* aceptar = cmdMant(4)) {
            aceptar->setFocus();
        }
    });
}

QAbstractButton* frmListaDDJJ::cmdMant(int indice) const {
    return BotonDeIndice(botones_, indice);
}

// Returns the list to its starting order and reads it. On an engine error it shows the message and
// returns false, and ejecutar then does not open the window.
bool frmListaDDJJ::preparar() {
    try {
        setWindowTitle(tituloBase_ + QStringLiteral(" C.U.I.T. ") + sesion_.cuitActual);
        sentidoOrden_ = 1;
        lista_.FijarOrden(QStringLiteral("numero,genero"));
        estado_ = Recargando;
        CargarLista(QString());
        version_ = sesion_.conexionLocal.VersionDatos();
        return true;
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        return false;
    }
}

void frmListaDDJJ::Releer() {
    if (estado_ != SinLotes && estado_ != ConLotes) {
        return;  // un alta a medio escribir no se pierde
    }
    try {
        // The version is taken before reading: if another program writes between the two steps,
        // version_ is left behind and the next activation reads again instead of missing the
        // change.
        version_ = sesion_.conexionLocal.VersionDatos();
        // The criterion is built from the current row before Cargar replaces the recordset, so the
        // same lot stays chosen even if its position changes.
        CargarLista(lista_.CriterioActual());
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmListaDDJJ::ReleerSiOtroEscribio() {
    // Se activa al volver de cada caja y de la carga: sólo se relee (con los totales, que en un
    // lote grande llevan medio segundo) si otro programa cambió la base.
    if (!isVisible() || ocupado_ || enAccion_ || (estado_ != SinLotes && estado_ != ConLotes)) {
        return;
    }
    try {
        if (sesion_.conexionLocal.VersionDatos() == version_) {
            return;
        }
    } catch (const ErrorBase&) {
        // Fails silently: an error box would activate the window again on closing and repeat the
        // same check.
        return;
    }
    Releer();
}

bool frmListaDDJJ::event(QEvent* evento) {
    if (evento->type() == QEvent::WindowActivate && isVisible()) {
        ReleerSiOtroEscribio();
    }
    return QDialog::event(evento);
}

void frmListaDDJJ::keyPressEvent(QKeyEvent* evento) {
    // F5 skips the version check and reads again even if nothing changed; with a modifier key it
    // goes on to QDialog.
    if (evento->key() == Qt::Key_F5 && evento->modifiers() == Qt::NoModifier) {
        Releer();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void frmListaDDJJ::ejecutar() {
    if (!preparar()) {
        return;
    }
    QApplication::processEvents();
    CentrarFormulario(this, 2, 2);
    exec();
    QApplication::processEvents();
}

void frmListaDDJJ::reject() {
    // Esc no cierra la lista (sólo "Salir"); en el alta es "Canc".
    if (estado_ == Agregando) {
        Accion(cmdMant(5));
    }
}

void frmListaDDJJ::salir() {
    hide();
    // Closes with done because reject is overridden here and does not close the window.
    done(QDialog::Accepted);
}

// The order matters: FijarEstado ends in MostrarSeleccion, which needs the new recordset already
// placed on its row. If the reading throws, grid and state stay as they were. The state is decided
// here by whether there are lots, whatever the caller had set.
void frmListaDDJJ::CargarLista(const QString& criterio) {
    lista_.Cargar(criterio);
    llenarGrilla();
    FijarEstado(EstadoSegunLista());
}

frmListaDDJJ::Estado frmListaDDJJ::EstadoSegunLista() const {
    return lista_.HayFilas() ? ConLotes : SinLotes;
}

void frmListaDDJJ::llenarGrilla() {
    // La fila la elige la lista: el cambio de fila de la grilla no debe volver a elegirla.
    sincronizando_ = true;
    // Removing rows also moves the current row of the grid, so the flag has to be up before this
    // and not just before the selection below.
    modelo_->removeRows(0, modelo_->rowCount());
    for (const ListaVaresta::Fila& f : lista_.Filas()) {
        QList<QStandardItem*> celdas{new QStandardItem(QString::number(f.numero)),
                                     new QStandardItem(f.informada),
                                     new QStandardItem(f.ultimaFecha)};
        for (QStandardItem* c : celdas) {
            c->setTextAlignment(Qt::AlignCenter);
        }
        modelo_->appendRow(celdas);
    }
    const int fila = lista_.FilaActual();
    // FilaActual is -1 when there is no current row; the grid is then left without a selection.
    if (fila >= 0) {
        grdDatos_->selectionModel()->setCurrentIndex(
            modelo_->index(fila, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grdDatos_->scrollTo(modelo_->index(fila, 0));
    }
    sincronizando_ = false;
}

void frmListaDDJJ::alCambiarFila(int fila) {
    // The grid reports -1 when it is left without rows. A row that is already current is dropped
    // so as not to repeat the queries of the tree and the totals.
    if (sincronizando_ || fila < 0 || fila == lista_.FilaActual()) {
        return;
    }
    try {
        lista_.IrA(fila);
        MostrarSeleccion();
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmListaDDJJ::FijarEstado(Estado nuevoEstado) {
    estado_ = nuevoEstado;
    CFormularioVentanas::AplicarEstado(this, QString::number(estado_), true, true);
    // The totals are emptied here because MostrarSeleccion does not clear them when there is no
    // lot to show; without this, those of the previous lot would remain.
    for (QLineEdit* caja : txtInfo_) {
        caja->clear();
    }
    MostrarSeleccion();
}

void frmListaDDJJ::MostrarSeleccion() {
    // Los estados con el bit de valor 4 (Recargando a ConLotes) muestran el lote elegido.
    if ((estado_ & Recargando) != 0 && lista_.HayFilaActual()) {
        CFormularioVentanas::MostrarRegistro(this, QString(), *lista_.Registros(), kMarco, true);
        // ArmarCondicion takes its data from the session, so the number goes first; the tree and
        // the totals then query with condicionActual. In another order they would show the
        // previous lot.
        sesion_.numeroActual = lista_.NumeroActual();
        sesion_.condicionActual = ArmarCondicion(sesion_);
        ArmarArbol();
        const TotalesVaresta t = CalcularTotales(sesion_);
        for (int i = 0; i < CantidadTotales; ++i) {
            txtInfo_[i]->setText(FormatoTotal(sesion_.regional, t[i]));
        }
        // Applied again because ArmarArbol shows the tree and the Xml button on its own; this
        // returns their visibility to the rule of the state.
        CFormularioVentanas::AplicarEstado(this, QString::number(estado_), true, true);
        // Un lote guardado con el número 0 también se muestra: vacío es "ningún lote".
        txtNro_->setText(QString::number(sesion_.numeroActual));
    } else {
        // With no lot, and also during an alta, nothing of the previous one remains on screen and
        // the number box starts empty.
        tvwDatos_->clear();
        sesion_.numeroActual = 0;
        CFormularioVentanas::LimpiarControles(this, kMarco, false);
        txtNro_->clear();
    }
}

void frmListaDDJJ::ponerImagen(QTreeWidgetItem* nodo, const QString& imagen) {
    // The name is stored besides the icon because AbrirNodo later asks whether the node is
    // "lleno", and an icon cannot be compared.
    nodo->setData(0, kRolImagen, imagen);
    nodo->setIcon(0, frmBotones::imgTree(imagen));
}

void frmListaDDJJ::MarcarNodo(QTreeWidgetItem* nodo) {
    if (!nodo) {
        return;
    }
    const QString clave = nodo->data(0, kRolClave).toString();
    // These two depend on the parcels and are counted again on each call; a generation already
    // sent is "lleno" without a query, and "main" is left alone.
    if (clave == QLatin1String("recu") || clave == QLatin1String("pend")) {
        ponerImagen(nodo, ImagenDetalle(sesion_));
    } else if (clave.startsWith(QLatin1String("Cl"))) {
        ponerImagen(nodo, QStringLiteral("lleno"));
    }
}

void frmListaDDJJ::ArmarArbol() {
    // Como en el original, un paso que falla no impide los siguientes.
    auto nodo = [this](QTreeWidgetItem* padre, const QString& clave, const QString& texto) {
        auto* n = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(tvwDatos_);
        n->setText(0, texto);
        n->setData(0, kRolClave, clave);
        return n;
    };
    // El nodo elegido sigue elegido en el árbol nuevo; si no había, el de las pendientes, para
    // que Intro abra la carga sin tocar el ratón.
    QString claveElegida = QStringLiteral("pend");
    // The key is kept and not the pointer: the clear below deletes the nodes.
    if (const QTreeWidgetItem* actual = tvwDatos_->currentItem()) {
        claveElegida = actual->data(0, kRolClave).toString();
    }
    // Hidden while it is rebuilt, so that the half-made tree is not painted.
    tvwDatos_->hide();
    tvwDatos_->clear();
    QTreeWidgetItem* main =
        nodo(nullptr, QStringLiteral("main"), QStringLiteral("Varesta seleccionado"));
    // The setExpanded further down fires itemExpanded, which changes this image to "abierta".
    ponerImagen(main, QStringLiteral("cerrada"));
    QTreeWidgetItem* recu =
        nodo(main, QStringLiteral("recu"), QStringLiteral("Detalle de Planillas de Varesta"));
    QTreeWidgetItem* pend =
        nodo(recu, QStringLiteral("pend"), QStringLiteral("Parcelas Pendientes de Carga"));
    try {
        MarcarNodo(recu);
        MarcarNodo(pend);
    } catch (const ErrorBase&) {
    }
    main->setExpanded(true);
    recu->setExpanded(true);
    try {
        for (const GeneracionInformada& g : GeneracionesInformadas(sesion_)) {
            MarcarNodo(nodo(recu, g.clave, g.texto));
        }
    } catch (const ErrorBase&) {
    }
    // If the key is no longer there, such as a generation date the new lot does not have, the
    // pending node is chosen.
    QTreeWidgetItem* elegido = pend;
    for (QTreeWidgetItemIterator i(tvwDatos_); *i; ++i) {
        if ((*i)->data(0, kRolClave).toString() == claveElegida) {
            elegido = *i;
        }
    }
    tvwDatos_->setCurrentItem(elegido);
    if (QAbstractButton* xml = cmdMant(1)) {
        // It has to say the same as the Xml entry of kBotones, or the button would follow another
        // rule once a lot has been shown.
        xml->setProperty("Tag", QStringLiteral("ACC=X;ENABLED=6;VISIBLE=6;ROL=2;"));
        xml->setVisible(true);
    }
    tvwDatos_->show();
}

void frmListaDDJJ::AbrirNodo() {
    // The call can come in again by double click or Intro while the loading window is still open.
    if (ocupado_) {
        return;
    }
    ocupado_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on every way out, early returns included. ocupado_ is lowered first because
    // ReleerSiOtroEscribio returns at once while it is set, and the focus goes last because a new
    // reading rebuilds the grid and the tree.
    const auto fin = qScopeGuard([this] {
        ocupado_ = false;
        QApplication::restoreOverrideCursor();
        // Lo que otro programa agregó mientras la carga estaba abierta.
        ReleerSiOtroEscribio();
        devolverFoco();
    });
    QTreeWidgetItem* nodo = tvwDatos_->currentItem();
    // A node with children only opens and closes; the leaves are the ones that lead to the loading
    // window.
    if (!nodo || nodo->childCount() > 0) {
        return;
    }
    try {
        const QString condicion = sesion_.condicionActual;
        const QString clave = nodo->data(0, kRolClave).toString();
        if (clave == QLatin1String("pend")) {
            // Having all parcels loaded is not enough to refuse: with 10 of 10 loaded and 3 not
            // yet sent the window still opens, and only with 0 unsent does the message appear.
            if (nodo->data(0, kRolImagen).toString() == QLatin1String("lleno") &&
                ParcelasSinEnviar(sesion_) == 0) {
                sesion_.cajas->Mostrar(QStringLiteral("No Quedan Parcelas Pendientes de Carga"),
                                       QStringLiteral("Atención !!!"),
                                       CajaSistema::Icono::Exclamacion);
                return;
            }
            if (abrirControl) {
                abrirControl(QStringLiteral("Detalle de Planillas de Varesta "), QString());
            }
        } else if (clave.startsWith(QLatin1String("Cl"))) {
            if (abrirControl) {
                // "Informado " is 10 characters long, so from "Informado 05/03/2024 10:20:30" the
                // second argument is "05/03/2024 10:20:30", while the title keeps the whole text.
                abrirControl(QStringLiteral("Varesta ") + nodo->text(0), nodo->text(0).mid(10));
            }
        } else {
            return;
        }
        // Al volver de la carga se relee el mismo lote, con su árbol y sus totales.
        if (lista_.Buscar(condicion)) {
            llenarGrilla();
            MostrarSeleccion();
        }
        // MostrarSeleccion rebuilt the tree and nodo no longer exists, so the node is looked up by
        // its key.
        for (QTreeWidgetItemIterator i(tvwDatos_); *i; ++i) {
            if ((*i)->data(0, kRolClave).toString() == clave) {
                MarcarNodo(*i);
                tvwDatos_->setCurrentItem(*i);
            }
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmListaDDJJ::GenerarResultados() {
    QString ruta;
    if (!elegirDestino || !elegirDestino(ruta)) {
        return;  // cancelado: no cambia nada
    }
    // La generación avisa ella misma cómo terminó (también un lote que ya no está) y, si falla,
    // no marca nada.
    if (generar) {
        generar(sesion_, ruta);
    }
}

void frmListaDDJJ::Exportar() {
    const QString ruta = supervision::ElegirArchivoCsv(sesion_, sesion_.numeroActual);
    if (ruta.isEmpty()) {
        return;
    }
    const bool latin1 = sesion_.mensajes->Confirmar(
        QStringLiteral("¿Escribe el archivo en ISO-8859-1, para programas antiguos?\r\n"
                       "Con \"No\" se escribe en UTF-8, el que abren las planillas de cálculo."),
        QStringLiteral("Exportar"), false);
    qint64 filas = 0;
    {
        // The inner block gives the cursor back before the closing message, and also if
        // ExportarCsv throws, in which case Accion shows the error.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        filas = supervision::ExportarCsv(sesion_, sesion_.numeroActual, ruta,
                                         latin1 ? supervision::CodificacionCsv::Latin1
                                                : supervision::CodificacionCsv::Utf8ConBom);
    }
    sesion_.mensajes->MostrarInformacion(
        QStringLiteral("Se exportaron %1 parcelas a %2").arg(filas).arg(ruta));
}

void frmListaDDJJ::OrdenarColumna(int columna) {
    try {
        // La fecha no ordena: no se marca su encabezado para no mostrar un orden que no hay.
        CFormularioVentanas::MarcarOrden(columna == 2 ? nullptr : grdDatos_->horizontalHeader(),
                                         columna + 1, sentidoOrden_, 0);
        lista_.OrdenarPorColumna(columna, sentidoOrden_);
        // With the date column orden_ does not change and the list is simply read again. The
        // criterion keeps the same lot chosen at its new position.
        CargarLista(lista_.CriterioActual());
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmListaDDJJ::Accion(QAbstractButton* boton) {
    enAccion_ = true;
    // Also runs after an error or an early return. After "Salir" it has no effect, because the
    // window is already hidden and both calls check that first.
    const auto fin = qScopeGuard([this] {
        enAccion_ = false;
        ReleerSiOtroEscribio();
        devolverFoco();
    });
    QString acc;
    CFormularioVentanas::LeerTag(CFormularioVentanas::Etiqueta(boton), QStringLiteral("ACC"), acc);
    try {
        if (acc == QLatin1String("A")) {
            FijarEstado(Agregando);
            MostrarSeleccion();
        } else if (acc == QLatin1String("O")) {
            if (!CFormularioVentanas::ValidarDatos(this, datosFormulario_, kMarco, true)) {
                return;
            }
            Avisos avisos;
            if (!AgregarVaresta(sesion_, txtNro_->text(), criterioNuevo_, avisos)) {
                MostrarAvisos(avisos, sesion_.mensajes, sesion_.cajas);
                // Leaves without passing through the final FijarEstado, which would empty the box:
                // the form stays in the alta with the typed number, ready to be corrected.
                return;
            }
            estado_ = Recargando;
            FijarEstado(Recargando);
            // AgregarVaresta left in criterioNuevo_ the criterion of the new lot, so the list
            // opens on it and not on the first row.
            CargarLista(criterioNuevo_);
        } else if (acc == QLatin1String("E")) {
            if (sesion_.mensajes->Confirmar(
                    QStringLiteral("Está seguro de eliminar el Varesta actual?"),
                    QStringLiteral("ATENCION !!!"), false)) {
                respaldo::Previa copia = respaldo::Respaldos(sesion_).AntesDeOperar(
                    respaldo::Motivo::Borrado, PreguntarCon(sesion_.mensajes));
                MostrarAvisos(copia.TomarAvisos(), sesion_.mensajes, sesion_.cajas);
                // Without a copy that evaluates to true nothing is deleted; its messages have
                // already been shown.
                if (copia) {
                    // Lo que diga la copia al terminar sale después del borrado, como termine.
                    const auto avisarCopia = qScopeGuard(
                        [&] { MostrarAvisos(copia.Cerrar(), sesion_.mensajes, sesion_.cajas); });
                    bool borrado = true;
                    // The error is caught here and not in the outer catch so that it is shown
                    // before the messages of avisarCopia: when leaving this block by exception,
                    // the guard would run first.
                    try {
                        BorrarPorCuitNumero(sesion_, sesion_.cuitActual, lista_.NumeroActual());
                    } catch (const ErrorBase& e) {
                        borrado = false;
                        sesion_.mensajes->MostrarError(e.descripcion());
                    }
                    if (borrado) {
                        CargarLista(QString());
                        estado_ = EstadoSegunLista();
                    }
                }
            }
        } else if (acc == QLatin1String("C")) {
            // Nothing is read again: lista_ did not move during the alta, so the lot that was
            // chosen before it comes back.
            estado_ = EstadoSegunLista();
            FijarEstado(estado_);
            MostrarSeleccion();
        } else if (acc == QLatin1String("S")) {
            salir();
            return;
        } else if (acc == QLatin1String("H")) {
            if (abrirHistorial) {
                abrirHistorial();
            }
            // Returns without applying the state again, which would repeat the queries of the tree
            // and the totals.
            return;
        } else if (acc == QLatin1String("V")) {
            if (!supervision::HayParaVerificar(sesion_, sesion_.numeroActual)) {
                sesion_.mensajes->MostrarInformacion(
                    QStringLiteral("El Varesta no tiene parcelas cargadas sin enviar para "
                                   "verificar."));
                return;
            }
            frmVerificacion verificacion(sesion_, sesion_.numeroActual, this);
            abrirVentana(verificacion);
            // With an empty criterion the list is left on its first lot, not on the one just
            // verified; the same happens after "Calidad" and "Xml".
            CargarLista(QString());
        } else if (acc == QLatin1String("T")) {
            frmEstadisticas estadisticas(sesion_, sesion_.numeroActual, this);
            abrirVentana(estadisticas);
        } else if (acc == QLatin1String("P")) {
            Exportar();
        } else if (acc == QLatin1String("L")) {
            frmCalidad calidad(sesion_, this);
            // Captures calidad by reference, which holds because abrirVentana does not return
            // until the window closes.
            calidad.abrirParcela = [this, &calidad](qint64 id) {
                if (abrirParcela) {
                    abrirParcela(id, calidad);
                }
            };
            calidad.Cargar();
            abrirVentana(calidad);
            CargarLista(QString());
        } else if (acc == QLatin1String("N")) {
            AbrirPlanillas(sesion_, this, abrirVentana);
        } else if (acc == QLatin1String("X")) {
            // The checks go from the one that can forbid the generation to the two that only warn.
            // Each one can stop here, before a destination is asked for and anything is written.
            if (!PuedeGenerarXml(sesion_)) {
                return;
            }
            const QString aviso = supervision::AvisoAntesDeGenerar(sesion_, sesion_.numeroActual);
            if (!aviso.isEmpty() &&
                !sesion_.mensajes->Confirmar(aviso, QStringLiteral("Atención !!!"), false)) {
                return;
            }
            const QString avisoCalidad = calidad::AvisoAntesDeGenerar(sesion_);
            if (!avisoCalidad.isEmpty() &&
                !sesion_.mensajes->Confirmar(avisoCalidad, QStringLiteral("Atención !!!"), false)) {
                return;
            }
            if (generarResultados) {
                generarResultados();
            }
            CargarLista(QString());
        } else {
            return;
        }
        // For the branches that do not load the list, such as "Planillas" or "Estadísticas", this
        // is what refreshes the tree and the totals of the lot.
        FijarEstado(estado_);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

bool frmListaDDJJ::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == txtNro_ && evento->type() == QEvent::FocusIn) {
        // Put off until the event queue runs: in a click, the mouse press is handled after FocusIn
        // and would undo a selection made right now.
        QTimer::singleShot(0, txtNro_, &QLineEdit::selectAll);
    } else if (objeto == tvwDatos_ && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            AbrirNodo();
            // The key ends here, so that the dialog does not also take it as a press of its
            // default button.
            return true;
        }
    } else if (evento->type() == QEvent::KeyPress && botones_.contains(objeto)) {
        // Intro pulsa el botón que tiene el foco (y sólo ése: el de la caja del número sigue
        // llevando el foco a "Acep" sin pulsarlo).
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            static_cast<QAbstractButton*>(objeto)->click();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
