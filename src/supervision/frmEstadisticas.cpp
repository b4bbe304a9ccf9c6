#include "supervision/frmEstadisticas.h"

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
#include <QSplitter>
#include <QStandardItemModel>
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

QStandardItem* numero(double valor, int decimales = 0) {
    auto* item = new QStandardItem;
    // El número y no su texto: así la columna se ordena como número.
    item->setData(decimales == 0 ? QVariant(static_cast<qint64>(valor))
                                 : QVariant(std::round(valor * 100) / 100),
                  Qt::DisplayRole);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

}  // namespace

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

    modelo_ = new QStandardItemModel(this);
    grdDatos_ = new QTableView(this);
    grdDatos_->setObjectName(QStringLiteral("grdDatos"));
    grdDatos_->setModel(modelo_);
    grdDatos_->setLocale(sesion_.regional);  // fechas y decimales como los escribe el usuario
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
    grdDatos_->setSortingEnabled(false);
    modelo_->clear();
    QStringList titulos;
    for (const char* t : kColumnas) {
        titulos << QString::fromUtf8(t);
    }
    modelo_->setHorizontalHeaderLabels(titulos);
    modelo_->setRowCount(static_cast<int>(vista.size()));
    int fila = 0;
    for (const FilaEstadistica& f : vista) {
        auto* operador =
            new QStandardItem(f.operador.isEmpty() ? QStringLiteral("(sin dato)") : f.operador);
        operador->setEditable(false);
        auto* dia = new QStandardItem;
        dia->setData(f.dia, Qt::DisplayRole);
        dia->setEditable(false);
        const QList<QStandardItem*> items{operador,
                                          dia,
                                          numero(static_cast<double>(f.s.cargadas)),
                                          numero(static_cast<double>(f.s.noUbicadas)),
                                          numero(static_cast<double>(f.s.correcciones)),
                                          numero(static_cast<double>(f.s.teclas)),
                                          numero(f.horasTrabajo(), 2),
                                          numero(f.horasPausa(), 2),
                                          numero(f.parcelasPorHora(), 2),
                                          numero(f.teclasPorHora(), 2),
                                          numero(static_cast<double>(f.s.camposVerificados)),
                                          numero(static_cast<double>(f.s.erroresOperador)),
                                          numero(f.erroresPor10000(), 2),
                                          numero(static_cast<double>(f.s.erroresVerificador))};
        for (int c = 0; c < items.size(); ++c) {
            modelo_->setItem(fila, c, items[c]);
        }
        ++fila;
    }
    grdDatos_->setColumnHidden(1, resumen);
    grdDatos_->setSortingEnabled(true);
    // Operador y día a su medida; los números se reparten el resto y entran todos a la vista.
    QHeaderView* encabezado = grdDatos_->horizontalHeader();
    encabezado->setMinimumSectionSize(40);
    for (int c = 0; c < modelo_->columnCount(); ++c) {
        encabezado->setSectionResizeMode(
            c, c < 2 ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    }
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
        ejeX->setRange(desde.startOfDay(), hasta.addDays(desde == hasta ? 1 : 0).startOfDay());
    }
    auto* ejeY = new QValueAxis;
    ejeY->setLabelFormat(QStringLiteral("%d"));
    ejeY->setRange(0, static_cast<qreal>(maximo));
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
