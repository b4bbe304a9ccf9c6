/*
 * Shows the work statistics of a lot, or of all lots, as a sortable table, a chart of plots per
 * day and a forecast of the lot's end. Changing the scope or the summary option runs the whole
 * load again: one read of the rows feeds both table and chart, and the forecast is queried
 * afterwards. The table model holds the rows and sorts them itself, by value. The chart is rebuilt
 * from nothing on each load, series and axes included.
 */
#include "supervision/frmEstadisticas.h"

#include <QAbstractTableModel>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QValueAxis>

#include "data/Sesion.h"
#include "services/ErrorBase.h"
#include "services/Mensajes.h"
#include "ui_frmEstadisticas.h"

using namespace supervision;

namespace {

// Títulos en dos renglones: las columnas quedan del ancho de los números y entran todas.
const char* const kColumnas[] = {"Operador",
                                 "Día",
                                 "Parcelas",
                                 "No\nUbicadas",
                                 "Correc-\nciones",
                                 "Teclas",
                                 "Horas",
                                 "Pausa\n(h)",
                                 "Parcelas\npor hora",
                                 "Teclas\npor hora",
                                 "Campos\nverif.",
                                 "Errores\noperador",
                                 "Errores c/\n10.000",
                                 "Errores\nverificador"};

// Two decimals, so 33.3333 is 33.33. Sorting uses the rounded value as well, so two rows that look
// equal are equal.
double redondeo(double v) {
    return std::round(v * 100) / 100;
}

}  // namespace

// Las filas en un vector y no en celdas: un año de veinte operadores son miles de filas y la
// ventana debe abrirse enseguida.
class ModeloEstadisticas : public QAbstractTableModel {
  public:
    ModeloEstadisticas(const QLocale& regional, QObject* padre)
        : QAbstractTableModel(padre), regional_(regional) {}

    // Replaces all the rows at once; the reset makes the view drop its indexes and selection,
    // which pointed to the old ones.
    void Fijar(QList<FilaEstadistica> filas) {
        beginResetModel();
        filas_ = std::move(filas);
        endResetModel();
    }
    // A valid parent is a cell, and cells have no children: the 0 is what makes this a table and
    // not a tree.
    int rowCount(const QModelIndex& padre = {}) const override {
        return padre.isValid() ? 0 : static_cast<int>(filas_.size());
    }
    int columnCount(const QModelIndex& padre = {}) const override {
        return padre.isValid() ? 0 : static_cast<int>(std::size(kColumnas));
    }
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override {
        if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 &&
            seccion < columnCount()) {
            return QString::fromUtf8(kColumnas[seccion]);
        }
        return {};
    }
    QVariant data(const QModelIndex& indice, int rol) const override {
        if (!indice.isValid() || indice.row() >= filas_.size()) {
            return {};
        }
        if (rol == Qt::TextAlignmentRole) {
            // Operator and day keep the view's default alignment; the numeric columns go to the
            // right.
            return indice.column() < 2 ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (rol != Qt::DisplayRole) {
            return {};
        }
        // El día con el formato de Calix: la vista usaría el corto de la regional (d/M/yy).
        const QVariant valor = Valor(filas_[indice.row()], indice.column());
        return indice.column() == 1 ? QVariant(TextoFecha(regional_, valor.toDate())) : valor;
    }
    // El valor de la columna: número o fecha, así se ordena por su valor y no por su texto.
    static QVariant Valor(const FilaEstadistica& f, int columna) {
        // The case numbers follow the order of kColumnas, and the default serves the last one, the
        // verifier's errors. Moving a heading means moving its case too.
        switch (columna) {
            case 0:
                return f.operador.isEmpty() ? QStringLiteral("(sin dato)") : f.operador;
            case 1:
                return f.dia;
            case 2:
                return f.s.cargadas;
            case 3:
                return f.s.noUbicadas;
            case 4:
                return f.s.correcciones;
            case 5:
                return f.s.teclas;
            case 6:
                return redondeo(f.horasTrabajo());
            case 7:
                return redondeo(f.horasPausa());
            case 8:
                return redondeo(f.parcelasPorHora());
            case 9:
                return redondeo(f.teclasPorHora());
            case 10:
                return f.s.camposVerificados;
            case 11:
                return f.s.erroresOperador;
            case 12:
                return redondeo(f.erroresPor10000());
            default:
                return f.s.erroresVerificador;
        }
    }
    // Reorders filas_ itself, so going back to the order of the read requires loading again.
    void sort(int columna, Qt::SortOrder orden) override {
        if (columna < 0 || columna >= columnCount()) {
            return;  // sin columna elegida queda el orden de la lectura: día y operador
        }
        beginResetModel();
        // Being stable, rows with equal values keep the order they had: sorting by day and then by
        // operator leaves each operator's days in sequence.
        std::stable_sort(filas_.begin(), filas_.end(),
                         [columna, orden](const FilaEstadistica& a, const FilaEstadistica& b) {
                             const QVariant va = Valor(a, columna);
                             const QVariant vb = Valor(b, columna);
                             const auto c = QVariant::compare(va, vb);
                             // Descending order asks for Greater instead of negating Less: the
                             // negation would put equal values before each other, which
                             // std::stable_sort does not allow.
                             return orden == Qt::AscendingOrder ? c == QPartialOrdering::Less
                                                                : c == QPartialOrdering::Greater;
                         });
        endResetModel();
    }

  private:
    QLocale regional_;
    QList<FilaEstadistica> filas_;
};

frmEstadisticas::frmEstadisticas(Sesion& sesion, qint32 numero, QWidget* padre)
    : QDialog(padre),
      sesion_(sesion),
      numero_(numero),
      ui_(std::make_unique<Ui::frmEstadisticas>()) {
    ui_->setupUi(this);
    // The ampersand marks the keyboard shortcut and is not shown as text.
    ui_->optLote->setText(QStringLiteral("Este &Varesta (%1)").arg(numero));

    modelo_ = new ModeloEstadisticas(sesion_.regional, this);
    QTableView* grilla = ui_->grdDatos;
    grilla->setModel(modelo_);
    grilla->setLocale(sesion_.regional);  // decimales con la regional de Calix
    // Enabling sorting sorts at once by the marked column. With -1 no column is marked, sort()
    // returns without touching anything, and the order by day and operator remains.
    grilla->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grilla->setSortingEnabled(true);
    grilla->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    QChart* grafico = ui_->grafico->chart();
    grafico->setTitle(QStringLiteral("Parcelas cargadas por día"));
    grafico->legend()->setAlignment(Qt::AlignRight);
    ui_->grafico->setRenderHint(QPainter::Antialiasing);

    // toggled is emitted both on checking and unchecking, so this one connection covers the change
    // of scope in either direction.
    connect(ui_->optTodos, &QRadioButton::toggled, this, &frmEstadisticas::Cargar);
    connect(ui_->chkResumen, &QCheckBox::toggled, this, &frmEstadisticas::Cargar);
    // First fill, with the options as the form brings them; from here on the signals do it.
    Cargar();
}

// Defined here because destroying ui_ needs the complete type, which comes from
// ui_frmEstadisticas.h.
frmEstadisticas::~frmEstadisticas() = default;

// The chart receives the daily rows even when the table shows the summary, since the totals have
// no day. The forecast is for numero_ also when all lots are chosen. If the read fails, table and
// chart keep what they showed and the error is reported.
void frmEstadisticas::Cargar() {
    try {
        const QList<FilaEstadistica> filas =
            LeerEstadisticas(sesion_, ui_->optTodos->isChecked() ? 0 : numero_);
        llenarTabla(filas, ui_->chkResumen->isChecked());
        llenarGrafico(filas);
        mostrarFin();
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmEstadisticas::llenarTabla(const QList<FilaEstadistica>& filas, bool resumen) {
    QList<FilaEstadistica> vista = resumen ? TotalesPorOperador(filas) : filas;
    // Operador y día a la medida de sus textos, sin recorrer las filas.
    int anchoOperador =
        ui_->grdDatos->fontMetrics().horizontalAdvance(QStringLiteral("(sin dato)"));
    // Each name is measured once: thousands of rows usually repeat a few operators, and measuring
    // text is the costly part.
    QSet<QString> operadores;
    for (const FilaEstadistica& f : std::as_const(vista)) {
        operadores.insert(f.operador);
    }
    for (const QString& o : std::as_const(operadores)) {
        anchoOperador = std::max(anchoOperador, ui_->grdDatos->fontMetrics().horizontalAdvance(o));
    }
    // Sorting is off while the rows change. Turning it on again applies the column the user had
    // chosen to the new rows, so the order survives a change of option.
    ui_->grdDatos->setSortingEnabled(false);
    modelo_->Fijar(std::move(vista));
    // In the summary each row covers several days and its date is null, so the column would be
    // empty.
    ui_->grdDatos->setColumnHidden(1, resumen);
    ui_->grdDatos->setSortingEnabled(true);
    // Operador y día a su medida; los números se reparten el resto y entran todos a la vista.
    QHeaderView* encabezado = ui_->grdDatos->horizontalHeader();
    encabezado->setMinimumSectionSize(40);
    for (int c = 0; c < modelo_->columnCount(); ++c) {
        encabezado->setSectionResizeMode(c,
                                         c < 2 ? QHeaderView::Interactive : QHeaderView::Stretch);
    }
    // Goes after setting the modes: a section in Stretch takes its width from the header and
    // ignores this one.
    encabezado->resizeSection(0, anchoOperador + 16);
    // A sample date with two digits in both day and month, so the column does not depend on the
    // rows loaded.
    encabezado->resizeSection(1, ui_->grdDatos->fontMetrics().horizontalAdvance(
                                     TextoFecha(sesion_.regional, QDate(2000, 12, 28))) +
                                     16);
}

void frmEstadisticas::llenarGrafico(const QList<FilaEstadistica>& filas) {
    QChart* grafico = ui_->grafico->chart();
    // The series go first, so that no axis is removed while a series is still attached to it.
    grafico->removeAllSeries();
    for (QAbstractAxis* eje : grafico->axes()) {
        grafico->removeAxis(eje);
        // removeAxis hands the axis back to the caller; without this delete each reload would
        // leave two axes in memory.
        delete eje;
    }
    const CargaDiaria carga = CargaPorDia(filas);
    const QDate desde = carga.desde;
    const QDate hasta = carga.hasta;
    const qint64 maximo = carga.maximo;
    auto* ejeX = new QDateTimeAxis;
    ejeX->setFormat(QStringLiteral("dd/MM/yy"));
    ejeX->setTitleText(QStringLiteral("Día"));
    // With no loaded day there are no dates to give a range, and the axis stays with its default
    // one.
    if (desde.isValid()) {
        // Con pocos días, uno más a cada lado y una marca por día: sin fechas repetidas.
        const bool pocos = desde.daysTo(hasta) < 7;
        // The margin also gives width to a single day, which would otherwise start and end at the
        // same point. From the 10th to the 12th the axis runs from the 9th to the 13th: 4 days
        // apart, 5 marks.
        const QDate inicio = pocos ? desde.addDays(-1) : desde;
        const QDate fin = pocos ? hasta.addDays(1) : hasta;
        ejeX->setRange(inicio.startOfDay(), fin.startOfDay());
        // Marks are capped at 8 so the dates of a long period do not pile up on each other.
        ejeX->setTickCount(static_cast<int>(std::min<qint64>(inicio.daysTo(fin) + 1, 8)));
    }
    auto* ejeY = new QValueAxis;
    ejeY->setLabelFormat(QStringLiteral("%d"));
    // Range and marks come from the same scale, so the labels fall on whole numbers and %d cuts
    // nothing: with a maximum of 23 the axis goes from 0 to 25 with 6 marks.
    const EscalaEntera escala = EscalaDeParcelas(maximo);
    ejeY->setRange(0, static_cast<qreal>(escala.tope));
    ejeY->setTickCount(escala.marcas());
    ejeY->setTitleText(QStringLiteral("Parcelas"));
    grafico->addAxis(ejeX, Qt::AlignBottom);
    grafico->addAxis(ejeY, Qt::AlignLeft);
    for (auto it = carga.porOperador.cbegin(); it != carga.porOperador.cend(); ++it) {
        QList<QPointF> puntos;
        for (const auto& [dia, n] : it.value()) {
            // The date axis works in milliseconds since the epoch. Using startOfDay here and in
            // the range makes each point fall on its day.
            puntos << QPointF(static_cast<qreal>(dia.startOfDay().toMSecsSinceEpoch()),
                              static_cast<qreal>(n));
        }
        auto* serie = new QLineSeries;
        serie->setName(it.key().isEmpty() ? QStringLiteral("(sin dato)") : it.key());
        serie->replace(puntos);
        // An operator with a single day has no line to draw, so the point is what makes it
        // visible. From 40 points on they would cover the line.
        serie->setPointsVisible(puntos.size() < 40);
        // The series has to belong to the chart before being attached to its axes. The chart
        // becomes the owner, and removeAllSeries deletes it on the next load.
        grafico->addSeries(serie);
        serie->attachAxis(ejeX);
        serie->attachAxis(ejeY);
    }
}

// Nothing pending is checked first because ProyectarFin then returns today as the end, which would
// read as a forecast. A null end with plots pending means no day with load yet.
void frmEstadisticas::mostrarFin() {
    const Proyeccion p = ProyectarFin(sesion_, numero_);
    if (p.pendientes == 0) {
        ui_->lblFin->setText(
            QStringLiteral("El Varesta %1 no tiene parcelas pendientes de carga.").arg(numero_));
    } else if (!p.fin.isValid()) {
        ui_->lblFin->setText(QStringLiteral("Varesta %1: %2 parcelas pendientes; todavía no hay "
                                            "ritmo de carga para prever el fin.")
                                 .arg(numero_)
                                 .arg(p.pendientes));
    } else {
        ui_->lblFin->setText(QStringLiteral("Varesta %1: %2 parcelas pendientes a %3 por día: fin "
                                            "previsto el %4.")
                                 .arg(numero_)
                                 .arg(p.pendientes)
                                 .arg(sesion_.regional.toString(p.porDia, 'f', 1))
                                 .arg(TextoFecha(sesion_.regional, p.fin)));
    }
}

// This accessor and the ones below lend objects that belong to the dialog: whoever receives them
// must not delete them or use them after it closes and is destroyed.
QAbstractItemModel* frmEstadisticas::modelo() const {
    return modelo_;
}

QTableView* frmEstadisticas::grdDatos() const {
    return ui_->grdDatos;
}

QRadioButton* frmEstadisticas::optTodos() const {
    return ui_->optTodos;
}

QCheckBox* frmEstadisticas::chkResumen() const {
    return ui_->chkResumen;
}

QLabel* frmEstadisticas::lblFin() const {
    return ui_->lblFin;
}

QChartView* frmEstadisticas::grafico() const {
    return ui_->grafico;
}
