#include "capture/frmControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "capture/CapturaParcela.h"
#include "capture/GrillaParcelas.h"
#include "capture/ListadoParcelas.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "import/frmImporta.h"
#include "services/ModeloVentana.h"
#include "services/Ventanas.h"

namespace {

// En el orden en que se ven en la barra; el texto lleva el atajo de teclado.
const DefBoton kBarra[] = {
    {1, "&Mod", "Modificar la parcela", ";ACC=M;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;"},
    {0, "&NoUbica", "Marcar la parcela como no ubicada",
     ";ACC=NOUBICADA;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;"},
    {2, "&Importar", "Importar parcelas", ";ACC=IMPORTAR;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;"},
    {6, "&Busq", "Buscar", ";ACC=BUSCAR;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;"},
    {3, "&Acep", "Aceptar", ";ACC=O;ENABLED=%2%3%;VISIBLE=%2%3%;"},
    {4, "&Canc", "Cancelar", ";ACC=C;ENABLED=%2%3%1;VISIBLE=%2%3%;"},
    {5, "&Salir", "Salir", ";ACC=S;ENABLED=%1%4%5%0%;VISIBLE=%1%5%0%;"},
};

const QString kVisibleBrowsing = QStringLiteral("VISIBLE=%0%1%4%5%;");
const QString kSinVer = QStringLiteral("VISIBLE=;");

// Campos de la identidad: etiqueta, nombre, columna, largo, fila y columna de la grilla.
struct DefIdentidad {
    const char* etiqueta;
    const char* nombre;
    const char* campo;
    int largo;
    int fila;
    int columna;
};

const DefIdentidad kIdentidad[] = {
    {"Planilla Nro.", "txtPlanilla", "par_Planilla", 6, 0, 0},
    {"Partido", "txtPartido", "par_Pdo", 3, 0, 1},
    {"Partida", "txtPartida", "par_Pda", 6, 0, 7},
    {"Circ.", "txtCircunscripcion", "par_circ", 2, 2, 0},
    {"Secc.", "txtSeccion", "par_secc", 2, 2, 1},
    {"Chacra", "txtChacraN", "par_chan", 4, 2, 2},
    {nullptr, "txtChacraL", "par_chal", 3, 2, 3},
    {"Quinta", "txtQuintaN", "par_qtan", 4, 2, 4},
    {nullptr, "txtQuintaL", "par_qtal", 3, 2, 5},
    {"Fracción", "txtFraccionN", "par_fran", 4, 2, 6},
    {nullptr, "txtFraccionL", "par_fral", 3, 2, 7},
    {"Manzana", "txtManzanaN", "par_mzan", 4, 2, 8},
    {nullptr, "txtManzanaL", "par_mzal", 3, 2, 9},
    {"Parcela", "txtParcelaN", "par_parn", 4, 2, 10},
    {nullptr, "txtParcelaL", "par_parl", 3, 2, 11},
    {"SubParc.", "txtSub", "par_subp", 6, 2, 12},
};

const QString kTagDomicilio =
    QStringLiteral("ENABLED=%2%3%;VISIBLE=%0%1%2%3%4%5%;REQ=SI;DEF=;DTA=dtaControl;");
const QString kTagListas =
    QStringLiteral("ENABLED=%2%3%;VISIBLE=%0%1%2%3%4%5%;REQ=SI;DEF=-1;DTA=dtaControl;");

QLineEdit* campoCentrado(const QString& nombre, int largo, QWidget* padre) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(nombre);
    c->setMaxLength(largo);
    c->setAlignment(Qt::AlignCenter);
    // Ancho para el largo máximo y un margen.
    c->setFixedWidth(c->fontMetrics().horizontalAdvance(QString(qMax(largo, 2), QLatin1Char('W'))) +
                     12);
    return c;
}

QLabel* rotulo(const char* texto, QWidget* padre) {
    return new QLabel(QString::fromUtf8(texto), padre);
}

}  // namespace

frmControl::frmControl(Sesion& sesion, QWidget* padre) : QDialog(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmControl"));
    // Borde fijo, sin cuadro de control ni botones de minimizar o maximizar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("HelpContextID", 18);
    QFont letra = font();
    letra.setFamilies({QStringLiteral("Tahoma"), letra.family()});
    setFont(letra);

    listado_ = new ModeloVentana(sesion_.conexionLocal, this);
    grilla_ = new GrillaParcelas(*listado_, this);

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
    dbgParcela_->horizontalHeader()->setStretchLastSection(true);
    dbgParcela_->setMinimumHeight(twips(2175));
    connect(dbgParcela_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &frmControl::OrdenarColumna);
    connect(dbgParcela_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostrarParcela(); });
    dbgParcela_->installEventFilter(this);

    QWidget* fraInfo = armarIdentidad(izquierda);
    QWidget* zonaDatos = armarDomicilio(izquierda);

    auto* columnaIzq = new QVBoxLayout(izquierda);
    columnaIzq->setContentsMargins(4, 4, 4, 4);
    columnaIzq->addWidget(dbgParcela_, 1);
    columnaIzq->addWidget(fraInfo);
    columnaIzq->addWidget(zonaDatos);

    fraBusqueda_ = armarBusqueda(izquierda);

    // Un QLabel no toma el tamaño de su distribución: la barra es un QWidget con fondo.
    auto* picMant = new QWidget(this);
    picMant->setObjectName(QStringLiteral("picMant"));
    picMant->setAutoFillBackground(true);
    QPalette fondo = picMant->palette();
    fondo.setColor(QPalette::Window, Colores::Fondo);
    picMant->setPalette(fondo);
    armarBotonera(picMant);

    auto* todo = new QHBoxLayout(this);
    todo->setContentsMargins(0, 0, 0, 0);
    todo->setSpacing(0);
    todo->addWidget(izquierda, 1);
    todo->addWidget(picMant);

    // Fijo como el original, pero nunca más chico de lo que piden la grilla y los marcos.
    int anchoGrilla = 18 + dbgParcela_->verticalHeader()->width();
    for (int c = 0; c < grilla_->columnCount(); ++c) {
        anchoGrilla += dbgParcela_->columnWidth(c);
    }
    dbgParcela_->setMinimumWidth(qMax(twips(9255), anchoGrilla));
    const QSize medida = sizeHint().expandedTo(QSize(twips(10575), twips(6570)));
    setFixedSize(medida);

    CFormularioVentanas::InicializarFormulario(this, datosFormulario_, sesion_.mensajes);
    CFormularioVentanas::AsignarImagenes(botones_);
    CFormularioVentanas::AsignarImagenes(botonesBusqueda_);
    setWindowTitle(QStringLiteral("Control de captura - C.U.I.T. ") +
                   CuitConGuiones(sesion_.cuitActual));
}

frmControl::~frmControl() = default;

void frmControl::armarBotonera(QWidget* barra) {
    auto* columna = new QVBoxLayout(barra);
    columna->setContentsMargins(6, 6, 6, 6);
    columna->setSpacing(4);
    for (const DefBoton& d : kBarra) {
        auto* b = new QToolButton(barra);
        b->setText(QString::fromUtf8(d.texto));
        b->setObjectName(QStringLiteral("cmdMant"));
        b->setProperty("Index", d.indice);
        b->setProperty("Tag", QString::fromUtf8(d.tag));
        b->setToolTip(QString::fromUtf8(d.ayuda));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(qMax(twips(555), 66), qMax(twips(555), 48));
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, [this, b] { Accion(b); });
        columna->addWidget(b);
        botones_ << b;
    }
    columna->addStretch();
}

QWidget* frmControl::armarIdentidad(QWidget* padre) {
    // Siempre deshabilitado: muestra la parcela, nunca se edita.
    auto* fraInfo = new QGroupBox(padre);
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    fraInfo->setEnabled(false);
    auto* g = new QGridLayout(fraInfo);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(1);
    for (const DefIdentidad& d : kIdentidad) {
        QLineEdit* c = campoCentrado(QString::fromLatin1(d.nombre), d.largo, fraInfo);
        c->setProperty("Tag", QStringLiteral("DTA=dtaControl;"));
        c->setProperty("DataField", QString::fromLatin1(d.campo));
        if (d.etiqueta) {
            const bool par = QByteArray(d.nombre).endsWith('N');
            g->addWidget(rotulo(d.etiqueta, fraInfo), d.fila, d.columna, 1, par ? 2 : 1);
        }
        g->addWidget(c, d.fila + 1, d.columna);
    }
    // El nombre del partido va en el ancho que queda entre el partido y la partida.
    txtNomPartido_ = new QLineEdit(fraInfo);
    txtNomPartido_->setObjectName(QStringLiteral("txtNomPartido"));
    txtNomPartido_->setAlignment(Qt::AlignCenter);
    g->addWidget(rotulo("Partido", fraInfo), 0, 2, 1, 5);
    g->addWidget(txtNomPartido_, 1, 2, 1, 5);
    g->setColumnStretch(13, 1);
    return fraInfo;
}

QWidget* frmControl::armarDomicilio(QWidget* padre) {
    // El marco del domicilio tapa la leyenda "NO UBICADA", que se ve cuando se oculta el marco.
    auto* zona = new QWidget(padre);
    auto* apilado = new QGridLayout(zona);
    apilado->setContentsMargins(0, 0, 0, 0);
    lblNoUbicada_ = new QLabel(QStringLiteral("NO UBICADA"), zona);
    lblNoUbicada_->setObjectName(QStringLiteral("lblNoUbicada"));
    lblNoUbicada_->setAlignment(Qt::AlignCenter);
    QFont grande(QStringLiteral("Times New Roman"));
    grande.setPointSizeF(15.75);
    grande.setBold(true);
    lblNoUbicada_->setFont(grande);
    QPalette rojo = lblNoUbicada_->palette();
    rojo.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lblNoUbicada_->setPalette(rojo);

    auto* marco = new QGroupBox(zona);
    marco->setObjectName(QStringLiteral("fraDatos"));
    marco->setAutoFillBackground(true);
    // Oculto sigue ocupando su lugar: la leyenda se ve donde estaba y la grilla no crece.
    QSizePolicy lugar = marco->sizePolicy();
    lugar.setRetainSizeWhenHidden(true);
    marco->setSizePolicy(lugar);
    fraDatos_ = marco;
    apilado->addWidget(lblNoUbicada_, 0, 0);
    apilado->addWidget(marco, 0, 0);

    txtCalle_ = new QLineEdit(marco);
    txtCalle_->setObjectName(QStringLiteral("txtCalle"));
    txtCalle_->setAccessibleName(QStringLiteral("Calle"));
    txtCalle_->setAlignment(Qt::AlignCenter);
    txtCalle_->setMaxLength(30);  // lo que guarda la columna
    txtCalle_->setProperty("DataField", QStringLiteral("par_Calle"));
    txtNro_ = new QLineEdit(marco);
    txtNro_->setObjectName(QStringLiteral("txtNro"));
    txtNro_->setAccessibleName(QStringLiteral("Número"));
    txtNro_->setAlignment(Qt::AlignCenter);
    txtNro_->setMaxLength(5);
    txtNro_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), txtNro_));
    txtNro_->setFixedWidth(txtNro_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 14);
    txtNro_->setProperty("DataField", QStringLiteral("par_Nro"));
    chkMedio_ = new QCheckBox(QStringLiteral("y 1/2"), marco);
    chkMedio_->setObjectName(QStringLiteral("chkMedio"));
    chkMedio_->setProperty("DataField", QStringLiteral("par_Medio"));

    cboCPostal_ = new QComboBox(marco);
    cboCPostal_->setObjectName(QStringLiteral("Cbo_CPostal"));
    cboCPostal_->setAccessibleName(QStringLiteral("Cód.Postal"));
    cboCPostal_->setEditable(true);
    cboCPostal_->setInsertPolicy(QComboBox::NoInsert);
    cboCPostal_->setCompleter(nullptr);
    cboCPostal_->setProperty("DataField", QStringLiteral("par_CodPo"));
    cboCPostal_->setMinimumWidth(
        cboCPostal_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 40);
    cboLocalidad_ = new QComboBox(marco);
    cboLocalidad_->setObjectName(QStringLiteral("Cbo_Localidad"));
    cboLocalidad_->setAccessibleName(QStringLiteral("Localidad"));
    cboLocalidad_->setProperty("DataField", QStringLiteral("par_CodLoc"));
    cboLocalidad_->setToolTip(
        QStringLiteral("Para cargar las Localidades debe indicar la Inicial "
                       "de la Localidad elegida en el campo anterior"));
    cboLocalidad_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboLocalidad_->setMinimumContentsLength(24);
    cboLocalidad_->setMaxVisibleItems(16);

    auto* estado = new QGroupBox(QStringLiteral("Estado Constructivo"), marco);
    auto* filaEstado = new QHBoxLayout(estado);
    filaEstado->setContentsMargins(6, 2, 6, 2);
    const char* const estados[] = {"Baldío", "Edificado", "En Construcción"};
    const char* const camposEstado[] = {"par_EstBa", "par_EstEd", "par_EstEC"};
    for (int i = 0; i < 3; ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(estados[i]), estado);
        c->setObjectName(QStringLiteral("chkEstado"));
        c->setProperty("Index", i);
        c->setProperty("DataField", QString::fromLatin1(camposEstado[i]));
        filaEstado->addWidget(c);
        chkEstado_ << c;
    }
    auto* actividad = new QGroupBox(QStringLiteral("Actividad Comercial"), marco);
    auto* filaActividad = new QHBoxLayout(actividad);
    filaActividad->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(i == 0 ? QStringLiteral("Si") : QStringLiteral("No"), actividad);
        o->setObjectName(QStringLiteral("opActividad"));
        o->setProperty("Index", i);
        filaActividad->addWidget(o);
        opActividad_ << o;
    }

    for (QWidget* w : QList<QWidget*>{txtCalle_, txtNro_, chkMedio_}) {
        w->setProperty("Tag", kTagDomicilio);
    }
    for (QWidget* w : chkEstado_) {
        w->setProperty("Tag", kTagDomicilio);
    }
    for (QWidget* w : opActividad_) {
        w->setProperty("Tag", kTagDomicilio);
    }
    cboCPostal_->setProperty("Tag", kTagListas);
    cboLocalidad_->setProperty("Tag", kTagListas);

    auto* g = new QGridLayout(marco);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(2);
    auto* lblCalle = rotulo("Calle", marco);
    lblCalle->setBuddy(txtCalle_);
    g->addWidget(lblCalle, 0, 0);
    g->addWidget(rotulo("Número", marco), 0, 1);
    g->addWidget(rotulo("Cód.Postal", marco), 0, 3);
    g->addWidget(rotulo("Localidad", marco), 0, 4);
    g->addWidget(txtCalle_, 1, 0);
    g->addWidget(txtNro_, 1, 1);
    g->addWidget(chkMedio_, 1, 2);
    g->addWidget(cboCPostal_, 1, 3);
    g->addWidget(cboLocalidad_, 1, 4);
    g->addWidget(estado, 2, 0, 1, 3);
    g->addWidget(actividad, 2, 3, 1, 2);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(4, 3);

    // Orden de tabulación por el marco, de izquierda a derecha.
    QWidget* anterior = txtCalle_;
    for (QWidget* w :
         QList<QWidget*>{txtNro_, chkMedio_, cboCPostal_, cboLocalidad_, chkEstado_[0],
                         chkEstado_[1], chkEstado_[2], opActividad_[0], opActividad_[1]}) {
        setTabOrder(anterior, w);
        anterior = w;
    }

    txtCalle_->installEventFilter(this);
    txtNro_->installEventFilter(this);
    cboCPostal_->lineEdit()->installEventFilter(this);
    cboLocalidad_->installEventFilter(this);
    connect(cboCPostal_, &QComboBox::activated, this, [this] { alElegirCodigo(); });
    connect(cboCPostal_->lineEdit(), &QLineEdit::textEdited, this, [this] { alEscribirCodigo(); });
    connect(cboLocalidad_, &QComboBox::activated, this, [this] { alElegirLocalidad(); });
    return zona;
}

QWidget* frmControl::armarBusqueda(QWidget* padre) {
    auto* panel = new QGroupBox(QStringLiteral("Búsqueda"), padre);
    panel->setObjectName(QStringLiteral("fraBusqueda"));
    panel->setAutoFillBackground(true);
    QPalette gris = panel->palette();
    gris.setColor(QPalette::Window, QColor(192, 192, 192));
    panel->setPalette(gris);

    auto* indicacion = new QLabel(
        QStringLiteral(" Ingrese los Datos en los Campos por los que desea hacer la Búsqueda"),
        panel);
    indicacion->setAutoFillBackground(true);
    QPalette amarillo = indicacion->palette();
    amarillo.setColor(QPalette::Window, QColor(255, 255, 192));
    indicacion->setPalette(amarillo);

    // Planilla, partido, partida, parcela y subparcela arriba; el resto de la nomenclatura abajo,
    // cada renglón con sus propias columnas.
    QGridLayout* renglones[2] = {new QGridLayout, new QGridLayout};
    for (QGridLayout* r : renglones) {
        r->setHorizontalSpacing(4);
        r->setVerticalSpacing(1);
    }
    QGridLayout* g = renglones[0];
    int columna = 0;
    const int fila = 0;
    QWidget* anterior = nullptr;
    for (size_t i = 0; i < captura::kCamposBusqueda.size(); ++i) {
        const captura::CampoBusqueda& d = captura::kCamposBusqueda[i];
        if (i == 6) {
            g->setColumnStretch(columna, 1);
            g = renglones[1];
            columna = 0;
        }
        QLineEdit* c = campoCentrado(QString::fromLatin1(d.control), d.largo, panel);
        if (d.numerico) {
            c->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("\\d{0,%1}").arg(d.largo)), c));
        }
        const QString etiqueta = QString::fromUtf8(d.etiqueta);
        const bool letraDePar =
            i > 0 && etiqueta == QString::fromUtf8(captura::kCamposBusqueda[i - 1].etiqueta);
        const bool numeroDePar =
            i + 1 < captura::kCamposBusqueda.size() &&
            etiqueta == QString::fromUtf8(captura::kCamposBusqueda[i + 1].etiqueta);
        if (!letraDePar) {
            g->addWidget(new QLabel(etiqueta, panel), fila, columna, 1, numeroDePar ? 2 : 1);
        }
        c->setAccessibleName(etiqueta);
        g->addWidget(c, fila + 1, columna);
        c->installEventFilter(this);
        if (anterior) {
            setTabOrder(anterior, c);
        }
        anterior = c;
        camposBusqueda_ << c;
        ++columna;
    }
    // Los dos pares Si/No: tildar uno destilda el otro del mismo par.
    auto par = [this, panel](const QString& titulo, const QString& nombre,
                             QList<QCheckBox*>& cajas) {
        auto* caja = new QGroupBox(titulo, panel);
        auto* fila = new QHBoxLayout(caja);
        fila->setContentsMargins(6, 0, 6, 0);
        for (int i = 0; i < 2; ++i) {
            auto* c = new QCheckBox(i == 0 ? QStringLiteral("Si") : QStringLiteral("No"), caja);
            c->setObjectName(nombre);
            c->setProperty("Index", i);
            fila->addWidget(c);
            cajas << c;
        }
        connect(cajas[0], &QCheckBox::toggled, this, [&cajas](bool si) {
            if (si) {
                cajas[1]->setChecked(false);
            }
        });
        connect(cajas[1], &QCheckBox::toggled, this, [&cajas](bool si) {
            if (si) {
                cajas[0]->setChecked(false);
            }
        });
        return caja;
    };
    QWidget* cargada = par(QStringLiteral("Cargada"), QStringLiteral("chkCargada"), chkCargada_);
    QWidget* ubicada = par(QStringLiteral("Ubicada"), QStringLiteral("chkUbicada"), chkUbicada_);
    setTabOrder(anterior, chkCargada_[0]);
    setTabOrder(chkCargada_[0], chkCargada_[1]);
    setTabOrder(chkCargada_[1], chkUbicada_[0]);
    setTabOrder(chkUbicada_[0], chkUbicada_[1]);

    auto* botones = new QVBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(panel);
        b->setText(i == 0 ? QStringLiteral("Busq") : QStringLiteral("Canc"));
        b->setObjectName(QStringLiteral("cmdBusq"));
        b->setProperty("Index", i);
        b->setProperty("Tag", i == 0 ? QStringLiteral(";ACC=BUSCAR;") : QStringLiteral(";ACC=C;"));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setFixedWidth(74);
        connect(b, &QToolButton::clicked, this, [this, b] { Accion(b); });
        botones->addWidget(b);
        botonesBusqueda_ << b;
    }
    setTabOrder(chkUbicada_[1], botonesBusqueda_[0]);
    setTabOrder(botonesBusqueda_[0], botonesBusqueda_[1]);
    botones->addStretch();

    auto* pares = new QHBoxLayout;
    pares->addWidget(cargada);
    pares->addWidget(ubicada);
    pares->addStretch();
    auto* campos = new QVBoxLayout;
    campos->addWidget(indicacion);
    g->setColumnStretch(columna, 1);
    campos->addLayout(renglones[0]);
    campos->addLayout(renglones[1]);
    campos->addLayout(pares);
    auto* todo = new QHBoxLayout(panel);
    todo->setContentsMargins(6, 2, 6, 4);
    todo->addLayout(campos, 1);
    todo->addLayout(botones);
    panel->hide();
    return panel;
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
    setWindowTitle(titulo);
    estado_ = Abierto;
    sentidoOrden_ = 1;
    orden_ = captura::kOrdenInicial;
    try {
        leerListado(orden_);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    // La marca queda en la planilla, la primera clave del orden con que se abre.
    qint16 marca = 0;
    CFormularioVentanas::MarcarOrden(dbgParcela_->horizontalHeader(), 2, marca, 0);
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
    CFormularioVentanas::AplicarEstado(this, QString::number(estado_), true, true);
}

void frmControl::activar() {
    try {
        // La apertura ya leyó el listado en el orden inicial: no hace falta leerlo otra vez.
        if (!listadoVigente_) {
            const QString orden = orden_;
            leerListado(captura::kOrdenInicial);
            orden_ = orden;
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
    try {
        CFormularioVentanas::MarcarOrden(dbgParcela_->horizontalHeader(), columna + 1,
                                         sentidoOrden_, 0);
        const QString orden = captura::OrdenDeColumna(columna, sentidoOrden_);
        if (!orden.isEmpty()) {
            orden_ = orden;
        }
        leerListado(orden_);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmControl::mostrarBusqueda(bool visible) {
    if (visible) {
        // Sobre los marcos de la parcela, debajo de la grilla.
        const QRect grilla = dbgParcela_->geometry();
        const int ancho = qMax(twips(8895), fraBusqueda_->sizeHint().width());
        const int alto = qMax(twips(2055), fraBusqueda_->sizeHint().height());
        fraBusqueda_->setGeometry(grilla.left(), grilla.bottom() + 4, ancho, alto);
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
    } else {
        frmImporta ventana(sesion_, this);
        ventana.exec();
    }
    // Al volver la ventana se activa otra vez y luego lee el listado en el orden del usuario.
    listadoVigente_ = false;
    const QString orden = orden_;
    activar();
    orden_ = orden;
    leerListado(orden_);
    QApplication::restoreOverrideCursor();
}

void frmControl::salir() {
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
            aceptar();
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
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        // Enter acepta la edición; en la grilla no hace nada.
        if (estado_ == Editando && !fraBusqueda_->isVisible()) {
            Accion(cmdMant(3));
        }
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}
