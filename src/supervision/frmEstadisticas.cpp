#include "supervision/frmEstadisticas.h"

#include <QAbstractTableModel>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSplitter>
#include <QTableView>
#include <QValueAxis>

#include "data/Sesion.h"
#include "services/ErrorBase.h"
#include "services/Mensajes.h"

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

double redondeo(double v) {
    return std::round(v * 100) / 100;
}

}  // namespace

// Las filas en un vector y no en celdas: un año de veinte operadores son miles de filas y la
// ventana debe abrirse enseguida.
class ModeloEstadisticas : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void Fijar(QList<FilaEstadistica> filas) {
        beginResetModel();
        filas_ = std::move(filas);
        endResetModel();
    }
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
            return indice.column() < 2 ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        return rol == Qt::DisplayRole ? Valor(filas_[indice.row()], indice.column()) : QVariant();
    }
    // El valor de la columna: número o fecha, así se ordena por su valor y no por su texto.
    static QVariant Valor(const FilaEstadistica& f, int columna) {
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
    void sort(int columna, Qt::SortOrder orden) override {
        if (columna < 0 || columna >= columnCount()) {
            return;  // sin columna elegida queda el orden de la lectura: día y operador
        }
        beginResetModel();
        std::stable_sort(filas_.begin(), filas_.end(),
                         [columna, orden](const FilaEstadistica& a, const FilaEstadistica& b) {
                             const QVariant va = Valor(a, columna);
                             const QVariant vb = Valor(b, columna);
                             const auto c = QVariant::compare(va, vb);
                             return orden == Qt::AscendingOrder ? c == QPartialOrdering::Less
                                                                : c == QPartialOrdering::Greater;
                         });
        endResetModel();
    }

  private:
    QList<FilaEstadistica> filas_;
};

namespace {}  // namespace

frmEstadisticas::frmEstadisticas(Sesion& sesion, qint32 numero, QWidget* padre)
    : QDialog(padre), sesion_(sesion), numero_(numero) {
    setObjectName(QStringLiteral("frmEstadisticas"));
    setWindowTitle(QStringLiteral("Estadísticas del Trabajo"));
    setSizeGripEnabled(true);

    optLote_ = new QRadioButton(QStringLiteral("Este &Varesta (%1)").arg(numero), this);
    optLote_->setObjectName(QStringLiteral("optLote"));
    optTodos_ = new QRadioButton(QStringLiteral("&Todos los Varesta"), this);
    optTodos_->setObjectName(QStringLiteral("optTodos"));
    optLote_->setChecked(true);
    chkResumen_ = new QCheckBox(QStringLiteral("&Resumen por operador"), this);
    chkResumen_->setObjectName(QStringLiteral("chkResumen"));
    auto* elegir = new QHBoxLayout;
    elegir->addWidget(optLote_);
    elegir->addWidget(optTodos_);
    elegir->addSpacing(20);
    elegir->addWidget(chkResumen_);
    elegir->addStretch();

    modelo_ = new ModeloEstadisticas(this);
    grdDatos_ = new QTableView(this);
    grdDatos_->setObjectName(QStringLiteral("grdDatos"));
    grdDatos_->setModel(modelo_);
    grdDatos_->setLocale(sesion_.regional);  // fechas y decimales como los escribe el usuario
    grdDatos_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grdDatos_->setSortingEnabled(true);
    grdDatos_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDatos_->verticalHeader()->hide();
    grdDatos_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    auto* grafico = new QChart;
    grafico->setTitle(QStringLiteral("Parcelas cargadas por día"));
    grafico->legend()->setAlignment(Qt::AlignRight);
    grafico_ = new QChartView(grafico, this);
    grafico_->setObjectName(QStringLiteral("grafico"));
    grafico_->setRenderHint(QPainter::Antialiasing);
    grafico_->setMinimumHeight(200);

    auto* division = new QSplitter(Qt::Vertical, this);
    division->addWidget(grdDatos_);
    division->addWidget(grafico_);
    division->setStretchFactor(0, 3);
    division->setStretchFactor(1, 2);

    lblFin_ = new QLabel(this);
    lblFin_->setObjectName(QStringLiteral("lblFin"));
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("cmdCerrar"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* pie = new QHBoxLayout;
    pie->addWidget(lblFin_, 1);
    pie->addWidget(cerrar);

    auto* todo = new QVBoxLayout(this);
    todo->addLayout(elegir);
    todo->addWidget(division, 1);
    todo->addLayout(pie);
    setTabOrder(optLote_, optTodos_);
    setTabOrder(optTodos_, chkResumen_);
    setTabOrder(chkResumen_, grdDatos_);
    setTabOrder(grdDatos_, cerrar);
    resize(1100, 620);

    connect(optTodos_, &QRadioButton::toggled, this, &frmEstadisticas::Cargar);
    connect(chkResumen_, &QCheckBox::toggled, this, &frmEstadisticas::Cargar);
    Cargar();
}

void frmEstadisticas::Cargar() {
    try {
        const QList<FilaEstadistica> filas =
            LeerEstadisticas(sesion_, optTodos_->isChecked() ? 0 : numero_);
        llenarTabla(filas, chkResumen_->isChecked());
        llenarGrafico(filas);
        mostrarFin();
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
}

void frmEstadisticas::llenarTabla(const QList<FilaEstadistica>& filas, bool resumen) {
    QList<FilaEstadistica> vista = filas;
    if (resumen) {
        QMap<QString, FilaEstadistica> porOperador;
        for (const FilaEstadistica& f : filas) {
            FilaEstadistica& t = porOperador[f.operador];
            t.operador = f.operador;
            t.s.cargadas += f.s.cargadas;
            t.s.noUbicadas += f.s.noUbicadas;
            t.s.correcciones += f.s.correcciones;
            t.s.teclas += f.s.teclas;
            t.s.msTrabajo += f.s.msTrabajo;
            t.s.msPausa += f.s.msPausa;
            t.s.camposVerificados += f.s.camposVerificados;
            t.s.erroresOperador += f.s.erroresOperador;
            t.s.erroresVerificador += f.s.erroresVerificador;
        }
        vista = porOperador.values();
    }
    // Operador y día a la medida de sus textos, sin recorrer las filas.
    int anchoOperador = grdDatos_->fontMetrics().horizontalAdvance(QStringLiteral("(sin dato)"));
    QSet<QString> operadores;
    for (const FilaEstadistica& f : std::as_const(vista)) {
        operadores.insert(f.operador);
    }
    for (const QString& o : std::as_const(operadores)) {
        anchoOperador = std::max(anchoOperador, grdDatos_->fontMetrics().horizontalAdvance(o));
    }
    grdDatos_->setSortingEnabled(false);
    modelo_->Fijar(std::move(vista));
    grdDatos_->setColumnHidden(1, resumen);
    grdDatos_->setSortingEnabled(true);
    // Operador y día a su medida; los números se reparten el resto y entran todos a la vista.
    QHeaderView* encabezado = grdDatos_->horizontalHeader();
    encabezado->setMinimumSectionSize(40);
    for (int c = 0; c < modelo_->columnCount(); ++c) {
        encabezado->setSectionResizeMode(c,
                                         c < 2 ? QHeaderView::Interactive : QHeaderView::Stretch);
    }
    encabezado->resizeSection(0, anchoOperador + 16);
    encabezado->resizeSection(
        1, grdDatos_->fontMetrics().horizontalAdvance(
               sesion_.regional.toString(QDate(2000, 12, 28), QLocale::ShortFormat)) +
               16);
}

void frmEstadisticas::llenarGrafico(const QList<FilaEstadistica>& filas) {
    QChart* grafico = grafico_->chart();
    grafico->removeAllSeries();
    for (QAbstractAxis* eje : grafico->axes()) {
        grafico->removeAxis(eje);
        delete eje;
    }
    QMap<QString, QList<QPointF>> puntos;
    QDate desde;
    QDate hasta;
    qint64 maximo = 1;
    for (const FilaEstadistica& f : filas) {
        const qint64 n = f.s.cargadas + f.s.noUbicadas;
        if (n == 0) {
            continue;  // un día sólo de verificación o correcciones no es un día sin carga
        }
        puntos[f.operador] << QPointF(static_cast<qreal>(f.dia.startOfDay().toMSecsSinceEpoch()),
                                      static_cast<qreal>(n));
        desde = desde.isValid() ? std::min(desde, f.dia) : f.dia;
        hasta = hasta.isValid() ? std::max(hasta, f.dia) : f.dia;
        maximo = std::max(maximo, n);
    }
    auto* ejeX = new QDateTimeAxis;
    ejeX->setFormat(QStringLiteral("dd/MM/yy"));
    ejeX->setTitleText(QStringLiteral("Día"));
    if (desde.isValid()) {
        // Con pocos días, uno más a cada lado y una marca por día: sin fechas repetidas.
        const bool pocos = desde.daysTo(hasta) < 7;
        const QDate inicio = pocos ? desde.addDays(-1) : desde;
        const QDate fin = pocos ? hasta.addDays(1) : hasta;
        ejeX->setRange(inicio.startOfDay(), fin.startOfDay());
        ejeX->setTickCount(static_cast<int>(std::min<qint64>(inicio.daysTo(fin) + 1, 8)));
    }
    auto* ejeY = new QValueAxis;
    ejeY->setLabelFormat(QStringLiteral("%d"));
    ejeY->setRange(0, static_cast<qreal>(maximo));
    // Marcas en números enteros: con pocas parcelas, "%d" repetía el mismo número.
    if (maximo <= 4) {
        ejeY->setTickCount(static_cast<int>(maximo) + 1);
    } else {
        ejeY->setTickCount(5);
        ejeY->applyNiceNumbers();
    }
    ejeY->setTitleText(QStringLiteral("Parcelas"));
    grafico->addAxis(ejeX, Qt::AlignBottom);
    grafico->addAxis(ejeY, Qt::AlignLeft);
    for (auto it = puntos.cbegin(); it != puntos.cend(); ++it) {
        auto* serie = new QLineSeries;
        serie->setName(it.key().isEmpty() ? QStringLiteral("(sin dato)") : it.key());
        serie->replace(it.value());
        serie->setPointsVisible(it.value().size() < 40);
        grafico->addSeries(serie);
        serie->attachAxis(ejeX);
        serie->attachAxis(ejeY);
    }
}

void frmEstadisticas::mostrarFin() {
    const Proyeccion p = ProyectarFin(sesion_, numero_);
    if (p.pendientes == 0) {
        lblFin_->setText(
            QStringLiteral("El Varesta %1 no tiene parcelas pendientes de carga.").arg(numero_));
    } else if (!p.fin.isValid()) {
        lblFin_->setText(QStringLiteral("Varesta %1: %2 parcelas pendientes; todavía no hay "
                                        "ritmo de carga para prever el fin.")
                             .arg(numero_)
                             .arg(p.pendientes));
    } else {
        lblFin_->setText(QStringLiteral("Varesta %1: %2 parcelas pendientes a %3 por día: fin "
                                        "previsto el %4.")
                             .arg(numero_)
                             .arg(p.pendientes)
                             .arg(sesion_.regional.toString(p.porDia, 'f', 1))
                             .arg(sesion_.regional.toString(p.fin, QLocale::ShortFormat)));
    }
}

QAbstractItemModel* frmEstadisticas::modelo() const {
    return modelo_;
}
