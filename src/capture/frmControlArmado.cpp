// Ventana de carga: armado de la barra, la identidad, el domicilio y el panel de búsqueda.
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

#include "capture/GrillaParcelas.h"
#include "capture/ListadoParcelas.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
#include "services/ModeloVentana.h"
#include "services/Ventanas.h"
#include "widgets/DomicilioParcela.h"

namespace {

// The table runs in the order the buttons are stacked, which is not the order of their Index:
// Modificar comes first and carries Index 1. The numbers between percent signs in ENABLED and
// VISIBLE are values of Estado, so renumbering that enum means rewriting these tags. For example,
// %0%1%4%5% covers browsing with and without rows and leaves out 3, Editando.
const DefBoton kBarra[] = {
    {1, "&Mod", "Modificar la parcela", ";ACC=M;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;"},
    {0, "&NoUbica", "Marcar la parcela como no ubicada",
     ";ACC=NOUBICADA;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;"},
    {2, "&Importar", "Importar parcelas", ";ACC=IMPORTAR;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;ROL=2;"},
    {6, "&Busq", "Buscar", ";ACC=BUSCAR;ENABLED=%0%1%4%5%;VISIBLE=%0%1%4%5%;"},
    {3, "&Acep", "Aceptar", ";ACC=O;ENABLED=%2%3%;VISIBLE=%2%3%;"},
    {4, "&Canc", "Cancelar", ";ACC=C;ENABLED=%2%3%1;VISIBLE=%2%3%;"},
    {5, "&Salir", "Salir", ";ACC=S;ENABLED=%1%4%5%0%;VISIBLE=%1%5%0%;"},
};

// Campos de la identidad: etiqueta, nombre, columna, largo, fila y columna de la grilla.
struct DefIdentidad {
    // Null for the letter half of a number and letter pair, which sits under the label of its
    // number.
    const char* etiqueta;
    const char* nombre;
    const char* campo;
    int largo;
    // Row of the label; the field goes one row below, so the table uses rows 0 and 2 and the
    // fields land in rows 1 and 3.
    int fila;
    int columna;
};

// Partido takes column 1 and Partida column 7 because armarIdentidad puts the name of the partido
// in columns 2 to 6 between them. Moving either one means changing that span as well.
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

// Tag of the address controls that are not lists. States 2 and 3 enable them, so of the values in
// Estado only Editando does, while they stay visible in every state.
const QString kTagDomicilio =
    QStringLiteral("ENABLED=%2%3%;VISIBLE=%0%1%2%3%4%5%;REQ=SI;DEF=;DTA=dtaControl;");
// Differs from kTagDomicilio only in DEF, which is -1 here, the index a combo box has when nothing
// is chosen.
const QString kTagListas =
    QStringLiteral("ENABLED=%2%3%;VISIBLE=%0%1%2%3%4%5%;REQ=SI;DEF=-1;DTA=dtaControl;");

// Creates a centred field whose width is fixed from the font it has at this moment; a font set
// later would not resize it. The width counts at least two letters, so a length of 1 gets room for
// two W plus 12 pixels, while the user can still type only one character.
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

// Decodes as UTF-8 because the tables hold accented labels such as Fracción.
QLabel* rotulo(const char* texto, QWidget* padre) {
    return new QLabel(QString::fromUtf8(texto), padre);
}

}  // namespace

// Fills the bar from kBarra and leaves every click to Accion, which receives the button itself. A
// new button therefore needs a row in the table and an action that Accion knows.
void frmControl::armarBotonera(QWidget* barra) {
    auto* columna = new QVBoxLayout(barra);
    columna->setContentsMargins(6, 6, 6, 6);
    columna->setSpacing(4);
    for (const DefBoton& d : kBarra) {
        auto* b = new QToolButton(barra);
        b->setText(QString::fromUtf8(d.texto));
        // All the buttons of the bar share this name; Index is what tells them apart.
        b->setObjectName(QStringLiteral("cmdMant"));
        b->setProperty("Index", d.indice);
        b->setProperty("Tag", QString::fromUtf8(d.tag));
        b->setToolTip(QString::fromUtf8(d.ayuda));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(qMax(twips(555), 66), qMax(twips(555), 48));
        // Tab reaches the button but a mouse click does not move the focus to it. Clicking Acep
        // thus leaves the focus in the street field with no FocusOut, which is why aceptar settles
        // the offered street by itself.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, [this, b] { Accion(b); });
        columna->addWidget(b);
        // Kept in table order, so a position in this list is not an Index: position 0 holds the
        // button with Index 1.
        botones_ << b;
    }
    columna->addStretch();
    // Con la carga continua Acep e Intro también abren la siguiente sin cargar. No es parada de
    // Tab: se cambia con Alt+T o un clic, y cada operador la encuentra como la dejó.
    chkContinua_ = new QCheckBox(QStringLiteral("Carga\ncon&tinua"), barra);
    chkContinua_->setObjectName(QStringLiteral("chkCargaContinua"));
    chkContinua_->setToolTip(
        QStringLiteral("Acep abre la siguiente parcela sin cargar (Ctrl+Intro lo hace siempre)"));
    chkContinua_->setFocusPolicy(Qt::NoFocus);
    columna->addWidget(chkContinua_);
}

// Builds the box that mostrarParcela fills through DataField and, when there is no current row,
// empties by looking up the name fraInfo and clearing each line edit inside. Changing that name
// breaks the lookup, whose result is used without a check.
QWidget* frmControl::armarIdentidad(QWidget* padre) {
    // Muestra la parcela y nunca se edita: campos de sólo lectura, fuera del recorrido de Tab,
    // con la letra de siempre sobre el fondo de la ventana (deshabilitados se leían gris sobre
    // gris).
    auto* fraInfo = new QGroupBox(padre);
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    auto* g = new QGridLayout(fraInfo);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(1);
    for (const DefIdentidad& d : kIdentidad) {
        QLineEdit* c = campoCentrado(QString::fromLatin1(d.nombre), d.largo, fraInfo);
        c->setProperty("Tag", QStringLiteral("DTA=dtaControl;"));
        // Column of the row that this field shows; mostrarParcela hands over the row with its keys
        // in lower case.
        c->setProperty("DataField", QString::fromLatin1(d.campo));
        if (d.etiqueta) {
            // A name ending in capital N is the number half of a pair, so its label spans two
            // columns: Chacra covers columns 2 and 3, over txtChacraN and txtChacraL. The case
            // matters, since txtSeccion ends in a small n and must keep a single column.
            const bool par = QByteArray(d.nombre).endsWith('N');
            g->addWidget(rotulo(d.etiqueta, fraInfo), d.fila, d.columna, 1, par ? 2 : 1);
        }
        g->addWidget(c, d.fila + 1, d.columna);
    }
    // El nombre del partido va en el ancho que queda entre el partido y la partida.
    txtNomPartido_ = new QLineEdit(fraInfo);
    // It has no DataField because the name is not a column of the row: mostrarParcela looks it up
    // from the number of the partido.
    txtNomPartido_->setObjectName(QStringLiteral("txtNomPartido"));
    txtNomPartido_->setAlignment(Qt::AlignCenter);
    g->addWidget(rotulo("Partido", fraInfo), 0, 2, 1, 5);
    g->addWidget(txtNomPartido_, 1, 2, 1, 5);
    // Column 12 is the last one used, so the empty column 13 takes the spare width and the fields
    // stay together on the left.
    g->setColumnStretch(13, 1);
    // Runs once all the fields exist, so that it also reaches the name of the partido, which is
    // not in the table.
    for (QLineEdit* c : fraInfo->findChildren<QLineEdit*>()) {
        c->setReadOnly(true);
        c->setFocusPolicy(Qt::NoFocus);
        QPalette lectura = c->palette();
        for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
            lectura.setColor(grupo, QPalette::Base, lectura.color(grupo, QPalette::Window));
        }
        c->setPalette(lectura);
    }
    return fraInfo;
}

// Stacks the legend and the address frame in one grid cell and keeps pointers to the controls of
// the frame for the rest of the window. mostrarParcela switches between the two by hiding or
// showing only the frame.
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

    auto* marco = new DomicilioParcela(DomicilioParcela::Variante::Carga, zona);
    // Without a filled background the legend underneath would show through the frame.
    marco->setAutoFillBackground(true);
    // Oculto sigue ocupando su lugar: la leyenda se ve donde estaba y la grilla no crece.
    QSizePolicy lugar = marco->sizePolicy();
    lugar.setRetainSizeWhenHidden(true);
    marco->setSizePolicy(lugar);
    fraDatos_ = marco;
    apilado->addWidget(lblNoUbicada_, 0, 0);
    apilado->addWidget(marco, 0, 0);

    txtCalle_ = marco->txtCalle();
    txtNro_ = marco->txtNro();
    chkMedio_ = marco->chkMedio();
    cboCPostal_ = marco->cboCPostal();
    cboLocalidad_ = marco->cboLocalidad();
    chkEstado_ = marco->chkEstado();
    opActividad_ = marco->opActividad();

    // Las columnas que guarda cada control y sus etiquetas de estado.
    const std::pair<QWidget*, const char*> campos[] = {
        {txtCalle_, "par_Calle"},     {txtNro_, "par_Nro"},          {chkMedio_, "par_Medio"},
        {cboCPostal_, "par_CodPo"},   {cboLocalidad_, "par_CodLoc"}, {chkEstado_[0], "par_EstBa"},
        {chkEstado_[1], "par_EstEd"}, {chkEstado_[2], "par_EstEC"},
    };
    // The activity buttons are not in the list: one yes/no column feeds two radio buttons, so
    // mostrarParcela checks button 0 for true and button 1 for false.
    for (const auto& [control, campo] : campos) {
        control->setProperty("DataField", QString::fromLatin1(campo));
    }
    for (QWidget* w : QList<QWidget*>{txtCalle_, txtNro_, chkMedio_}) {
        w->setProperty("Tag", kTagDomicilio);
    }
    for (QWidget* w : chkEstado_) {
        w->setProperty("Tag", kTagDomicilio);
    }
    for (QRadioButton* o : opActividad_) {
        o->setProperty("Tag", kTagDomicilio);
        // toggled also fires when the code checks a button, so the Tab stop follows the parcel
        // shown as well as the clicks of the operator.
        connect(o, &QRadioButton::toggled, this, [this] { fijarTabActividad(); });
    }
    // Sets the first Tab stop, since no button has changed since the connection was made.
    fijarTabActividad();
    cboCPostal_->setProperty("Tag", kTagListas);
    cboLocalidad_->setProperty("Tag", kTagListas);

    // eventFilter needs these four to select the text on entry, settle the street on exit and see
    // the keys before the field does. For the postal code the filter goes on the inner line edit,
    // which is where typing arrives.
    txtCalle_->installEventFilter(this);
    txtNro_->installEventFilter(this);
    cboCPostal_->lineEdit()->installEventFilter(this);
    cboLocalidad_->installEventFilter(this);
    // Lo que el operador elige en las listas ya no es lo que propuso la calle.
    connect(cboCPostal_, &QComboBox::activated, this, [this] {
        // activated comes only from a choice by the user, so filling or selecting from code leaves
        // the mark of a proposed code as it was.
        codigoPropuesto_ = false;
        alElegirCodigo();
    });
    // textEdited ignores setText, which lets alEscribirCodigo put the typed text back without
    // calling itself again.
    connect(cboCPostal_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        codigoPropuesto_ = false;
        alEscribirCodigo();
    });
    connect(cboLocalidad_, &QComboBox::activated, this, [this] {
        codigoPropuesto_ = false;
        alElegirLocalidad();
    });
    // Also textEdited, so a street written into the field by the code does not start another
    // completion.
    connect(txtCalle_, &QLineEdit::textEdited, this, [this] { completarCalle(); });
    return zona;
}

// Builds the search panel from captura::kCamposBusqueda and returns it hidden. Its Tab order is
// chained by hand: the fields in table order, the two Si/No pairs, then Busq and Canc.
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
        // Entries 0 to 5 go in the upper grid and the rest in the lower one. The stretch goes on
        // the column after the last field, column 6 here. A pair must not be split at this point,
        // because its letter would start the lower row without a label.
        if (i == 6) {
            g->setColumnStretch(columna, 1);
            g = renglones[1];
            columna = 0;
        }
        QLineEdit* c = campoCentrado(QString::fromLatin1(d.control), d.largo, panel);
        if (d.numerico) {
            // The pattern accepts from zero digits up to the length, for example \d{0,4} for a
            // length of 4, so a field can be left blank. The field owns its validator.
            c->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("\\d{0,%1}").arg(d.largo)), c));
        }
        const QString etiqueta = QString::fromUtf8(d.etiqueta);
        // Two neighbours with the same label form a pair: the first shows the label over both
        // columns and the second shows none. Reordering the table so that they are no longer
        // adjacent would print the label twice.
        const bool letraDePar =
            i > 0 && etiqueta == QString::fromUtf8(captura::kCamposBusqueda[i - 1].etiqueta);
        const bool numeroDePar =
            i + 1 < captura::kCamposBusqueda.size() &&
            etiqueta == QString::fromUtf8(captura::kCamposBusqueda[i + 1].etiqueta);
        if (!letraDePar) {
            g->addWidget(new QLabel(etiqueta, panel), fila, columna, 1, numeroDePar ? 2 : 1);
        }
        // The letter half of a pair has no visible label, so this is what names it for a screen
        // reader.
        c->setAccessibleName(etiqueta);
        g->addWidget(c, fila + 1, columna);
        // Lets eventFilter turn Enter in any of these fields into a click on Busq.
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
        // The capture refers to the list passed in, which must outlive the check boxes; the calls
        // below pass members of the window. Unticking the other box emits toggled(false), which
        // does nothing here, so the two handlers do not chase each other. Both boxes may stay
        // unticked.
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
    // Index 0 is Busq, the one eventFilter asks for on Enter, and 1 is Canc. Their ACC values
    // repeat those of Buscar and Cancelar in the bar, so ACC alone does not tell which button was
    // clicked.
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
    // g still points to the lower grid, which gets the same stretch after its last field that the
    // upper one got in the loop.
    g->setColumnStretch(columna, 1);
    // Both grids were created without a parent; adding them here hands them over to the layout.
    campos->addLayout(renglones[0]);
    campos->addLayout(renglones[1]);
    campos->addLayout(pares);
    auto* todo = new QHBoxLayout(panel);
    todo->setContentsMargins(6, 2, 6, 4);
    todo->addLayout(campos, 1);
    todo->addLayout(botones);
    // Hidden explicitly, because otherwise a child widget would appear together with the window.
    panel->hide();
    return panel;
}
