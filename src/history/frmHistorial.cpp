/*
 * Shows the change history of the current lot, or of one parcel, in a grid that loads page by
 * page, and binds the keys that open it and undo the last change. frmHistorial turns its combos
 * and date box into a Filtro and hands it to ModeloHistorial, which empties itself and reads the
 * first page through historial::Recorrer. Further pages come when the view asks, each continuing
 * below the last event already held. TeclasHistorial attaches the shortcuts to a host window and
 * reaches that window's data only through the callbacks it is given. preparar has to run before
 * the dialog is displayed, since it fills the operators, connects the combos and loads the first
 * rows; ejecutar does this.
 */
#include "history/frmHistorial.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QShortcut>
#include <QTableView>

#include "data/Sesion.h"
#include "services/Ventanas.h"
#include "ui_frmHistorial.h"

using historial::Fila;

namespace {

// The position of each value is its column number in the view, so the order has to match
// kEncabezados and the width list in the frmHistorial constructor. cPlanilla to cParcela must stay
// contiguous because data aligns them as a range. cCantidadColumnas goes last so that it equals
// the number of columns.
enum Columna {
    cInstante,
    cOperador,
    cTipo,
    cPlanilla,
    cPartido,
    cPartida,
    cParcela,
    cColumna,
    cAntes,
    cDespues,
    cDetalle,
    // Quien ingresó al servidor es el operador; el usuario del equipo, si es otro, y el equipo.
    cLogin,
    cEquipo,
    cCantidadColumnas
};

const char* const kEncabezados[] = {"Fecha y hora", "Operador", "Tipo",    "Planilla",
                                    "Partido",      "Partida",  "Parcela", "Dato",
                                    "Antes",        "Después",  "Detalle", "Usuario del equipo",
                                    "Equipo"};

// The number is substituted before the free text, so a file name that happens to contain something
// like %1 is inserted as it is and not expanded again.
QString detalle(const Fila& f) {
    switch (f.tipo) {
        case historial::Tipo::Importacion:
            return QStringLiteral("%1 parcelas de %2").arg(f.cantidad).arg(f.detalle);
        case historial::Tipo::Generacion:
            return QStringLiteral("%1 parcelas en %2").arg(f.cantidad).arg(f.detalle);
        case historial::Tipo::BorradoLote:
            return QStringLiteral("%1 parcelas borradas").arg(f.cantidad);
        default:
            return f.detalle;
    }
}

}  // namespace

ModeloHistorial::ModeloHistorial(Sesion& sesion, QObject* padre)
    : QAbstractTableModel(padre), sesion_(sesion) {}

// Any cursor in the incoming filter is dropped so that reading starts at the newest event. The old
// rows must be cleared before leerPagina, which takes its starting point from the last row held;
// otherwise the new filter would begin in the middle of the history.
void ModeloHistorial::Filtrar(const historial::Filtro& filtro) {
    beginResetModel();
    filtro_ = filtro;
    filtro_.antesDe = 0;
    filas_.clear();
    hayMas_ = true;
    // La primera página dentro del reinicio: la vista no pide más a medio reiniciar.
    filas_ = leerPagina();
    endResetModel();
}

// Reads the next page without touching filas_; the callers add the rows, because each one has to
// notify the view differently. The limit counts events and not rows: an event that changed three
// columns yields three rows but uses up one unit of the page.
QList<Fila> ModeloHistorial::leerPagina() {
    historial::Filtro pagina = filtro_;
    pagina.limiteEventos = kEventosPorPagina;
    // The event number serves as the cursor instead of a row offset, so changes recorded while the
    // window is open neither shift nor repeat rows in later pages.
    if (!filas_.isEmpty()) {
        pagina.antesDe = filas_.constLast().evento;
    }
    QList<Fila> nuevas;
    int eventos = 0;
    qint64 ultimo = 0;
    try {
        historial::Recorrer(sesion_.conexionLocal, sesion_.cuitActual.toLongLong(),
                            sesion_.numeroActual, pagina, [&](const Fila& f) {
                                // Rows of the same event arrive together, so a change of number
                                // marks a new event. For rows of events 9, 9, 9, 8 the count ends
                                // at 2.
                                if (f.evento != ultimo) {
                                    ++eventos;
                                    ultimo = f.evento;
                                }
                                nuevas << f;
                                return true;
                            });
    } catch (const ErrorBase& e) {
        // Without this the view would keep asking for more and the same error would appear again.
        // Rows received before the failure are discarded with the local list.
        hayMas_ = false;
        sesion_.mensajes->MostrarError(e.descripcion());
        return {};
    }
    // A full page means there may be more. If the history ends exactly on a page boundary, one
    // extra read finds zero events and turns this off.
    hayMas_ = eventos == kEventosPorPagina;
    return nuevas;
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ModeloHistorial::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloHistorial::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : cCantidadColumnas;
}

QVariant ModeloHistorial::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || indice.row() >= filas_.size()) {
        return {};
    }
    const Fila& f = filas_.at(indice.row());
    if (rol == Qt::TextAlignmentRole) {
        return indice.column() >= cPlanilla && indice.column() <= cParcela
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    }
    // The tooltip carries the same text as the cell, so a value cut by the column width can be
    // read by hovering.
    if (rol != Qt::DisplayRole && rol != Qt::ToolTipRole) {
        return {};
    }
    // Events that don't belong to a parcel leave these cells blank instead of showing the zeros of
    // a default key.
    const auto numero = [&](qint32 v) { return f.deParcela ? QString::number(v) : QString(); };
    switch (indice.column()) {
        case cInstante:
            // The instant is held in UTC and converted here, in line with the day filter, which is
            // also a local day.
            return f.instante.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"));
        case cOperador:
            return f.operador;
        case cTipo:
            return historial::NombreTipo(f.tipo);
        case cPlanilla:
            // Un paso de una planilla la nombra sin ser de una parcela.
            return f.tipo == historial::Tipo::Planilla ? QString::number(f.parcela.planilla)
                                                       : numero(f.parcela.planilla);
        case cPartido:
            return numero(f.parcela.partido);
        case cPartida:
            return numero(f.parcela.partida);
        case cParcela:
            return numero(f.parcela.parcela);
        case cColumna:
            return f.columna.isEmpty() ? QString() : historial::NombreColumna(f.columna);
        case cAntes:
            return historial::TextoValor(f.columna, f.antes);
        case cDespues:
            return historial::TextoValor(f.columna, f.despues);
        case cDetalle:
            return detalle(f);
        case cLogin:
            return f.login;
        case cEquipo:
            return f.equipo;
        default:
            return {};
    }
}

QVariant ModeloHistorial::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    // The range check protects the index into kEncabezados; row headers and other roles fall
    // through to the base class.
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 &&
        seccion < cCantidadColumnas) {
        return QString::fromUtf8(kEncabezados[seccion]);
    }
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}

bool ModeloHistorial::canFetchMore(const QModelIndex& padre) const {
    return !padre.isValid() && hayMas_;
}

void ModeloHistorial::fetchMore(const QModelIndex& padre) {
    if (padre.isValid() || !hayMas_) {
        return;
    }
    // The page is read before announcing the insertion because beginInsertRows needs the exact
    // range, and an empty page must not announce one.
    const QList<Fila> nuevas = leerPagina();
    if (nuevas.isEmpty()) {
        return;
    }
    // The last index is inclusive: with 200 rows held and 50 new ones, the range is 200 to 249.
    beginInsertRows({}, static_cast<int>(filas_.size()),
                    static_cast<int>(filas_.size() + nuevas.size() - 1));
    filas_ << nuevas;
    endInsertRows();
}

// Builds the controls and the model but reads no history; that waits for preparar. With a parcel,
// every query is restricted to it; without one, the window covers the whole lot.
frmHistorial::frmHistorial(Sesion& sesion, std::optional<historial::ClaveParcela> parcela,
                           QWidget* padre)
    : QDialog(padre),
      sesion_(sesion),
      parcela_(parcela),
      ui_(std::make_unique<Ui::frmHistorial>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    if (parcela_) {
        setWindowTitle(QStringLiteral("Historial de la parcela: planilla %1, partido %2, "
                                      "partida %3, parcela %4")
                           .arg(parcela_->planilla)
                           .arg(parcela_->partido)
                           .arg(parcela_->partida)
                           .arg(parcela_->parcela));
    } else {
        setWindowTitle(QStringLiteral("Historial del Varesta %1").arg(sesion_.numeroActual));
    }

    // Set before dateChanged is connected, so giving it a starting date triggers no query.
    ui_->dtpDia->setDate(sesion_.Ahora().date());
    // The item data is what Filtrar puts in the filter, where 0 means every type; the real types
    // start at 1.
    ui_->cboTipo->addItem(QStringLiteral("(todos)"), 0);
    for (historial::Tipo t : historial::Tipos()) {
        ui_->cboTipo->addItem(historial::NombreTipo(t), static_cast<int>(t));
    }

    modelo_ = new ModeloHistorial(sesion_, this);
    QTableView* grilla = ui_->grdHistorial;
    grilla->setModel(modelo_);
    grilla->verticalHeader()->setDefaultSectionSize(grilla->fontMetrics().height() + 6);
    // Covers the columns from cInstante to cDespues in enum order. The last three are replaced
    // below by widths measured with the grid's font.
    const int anchos[] = {170, 90, 110, 60, 55, 65, 55, 120, 140, 140};
    for (int i = 0; i < int(std::size(anchos)); ++i) {
        grilla->setColumnWidth(i, anchos[i]);
    }
    // El dato y sus valores se leen enteros: una localidad larga o la nomenclatura no se cortan.
    const QFontMetrics medida = grilla->fontMetrics();
    grilla->setColumnWidth(cColumna,
                           medida.horizontalAdvance(QStringLiteral("Código de localidad")) + 16);
    for (int c : {cAntes, cDespues}) {
        grilla->setColumnWidth(
            c, medida.horizontalAdvance(QStringLiteral("COLONIA O'HALERAMARA")) + 16);
    }
    // These four numbers are already in the window title and would be the same in every row.
    if (parcela_) {
        for (int c : {cPlanilla, cPartido, cPartida, cParcela}) {
            grilla->setColumnHidden(c, true);
        }
    }

    // Refilters both when ticked and when cleared, since either one changes the set of rows. A
    // date change matters only while the box is ticked.
    connect(ui_->chkDia, &QCheckBox::toggled, this, [this](bool activo) {
        ui_->dtpDia->setEnabled(activo);
        Filtrar();
    });
    connect(ui_->dtpDia, &QDateEdit::dateChanged, this, [this] {
        if (ui_->chkDia->isChecked()) {
            Filtrar();
        }
    });
    // A later page is an insertion and a new filter is a reset, so both signals must refresh the
    // label. It counts the rows loaded so far, not the total in the history.
    connect(modelo_, &QAbstractItemModel::rowsInserted, this, [this] {
        ui_->lblCantidad->setText(QStringLiteral("%1 cambios leídos").arg(modelo_->rowCount()));
    });
    connect(modelo_, &QAbstractItemModel::modelReset, this, [this] {
        ui_->lblCantidad->setText(QStringLiteral("%1 cambios leídos").arg(modelo_->rowCount()));
    });
}

frmHistorial::~frmHistorial() = default;

QTableView* frmHistorial::grdHistorial() const {
    return ui_->grdHistorial;
}

QComboBox* frmHistorial::cboOperador() const {
    return ui_->cboOperador;
}

QCheckBox* frmHistorial::chkDia() const {
    return ui_->chkDia;
}

QDateEdit* frmHistorial::dtpDia() const {
    return ui_->dtpDia;
}

QComboBox* frmHistorial::cboTipo() const {
    return ui_->cboTipo;
}

// Returns false, with the error already shown, if the operators can't be read. A failure while
// loading the rows is reported by the model instead, and the result is still true.
bool frmHistorial::preparar() {
    try {
        // Clearing and refilling changes the current index, which would launch queries on a
        // half-filled list if the combo was connected by an earlier call.
        const QSignalBlocker bloqueo(ui_->cboOperador);
        ui_->cboOperador->clear();
        ui_->cboOperador->addItem(QStringLiteral("(todos)"), QString());
        for (const QString& nombre : historial::Operadores(
                 sesion_.conexionLocal, sesion_.cuitActual.toLongLong(), sesion_.numeroActual)) {
            ui_->cboOperador->addItem(nombre, nombre);
        }
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        return false;
    }
    // The unique connection keeps a repeated call from running Filtrar twice for each selection.
    connect(ui_->cboOperador, &QComboBox::currentIndexChanged, this, &frmHistorial::Filtrar,
            Qt::UniqueConnection);
    connect(ui_->cboTipo, &QComboBox::currentIndexChanged, this, &frmHistorial::Filtrar,
            Qt::UniqueConnection);
    Filtrar();
    return true;
}

// Rebuilds the whole filter from the controls each time, so no state is left over from the
// previous one. With the day box cleared the date stays null, which means all days.
void frmHistorial::Filtrar() {
    historial::Filtro filtro;
    filtro.parcela = parcela_;
    filtro.operador = ui_->cboOperador->currentData().toString();
    if (ui_->chkDia->isChecked()) {
        filtro.dia = ui_->dtpDia->date();
    }
    filtro.tipo = ui_->cboTipo->currentData().toInt();
    modelo_->Filtrar(filtro);
    if (modelo_->rowCount() > 0) {
        ui_->grdHistorial->setCurrentIndex(modelo_->index(0, 0));
    }
}

void frmHistorial::ejecutar() {
    if (!preparar()) {
        return;
    }
    CentrarFormulario(this, 2, 2);
    ui_->grdHistorial->setFocus();
    exec();
}

// The object and both shortcuts are children of the host window and are destroyed with it, so the
// callbacks must remain valid for that long.
TeclasHistorial::TeclasHistorial(QWidget* ventana, Sesion& sesion,
                                 std::function<QVariantMap()> parcelaActual,
                                 std::function<bool()> recorriendo,
                                 std::function<void(qint64 id)> alDeshacer)
    : QObject(ventana),
      ventana_(ventana),
      sesion_(sesion),
      parcelaActual_(std::move(parcelaActual)),
      recorriendo_(std::move(recorriendo)),
      alDeshacer_(std::move(alDeshacer)) {
    setObjectName(QStringLiteral("teclasHistorial"));
    mostrar = [](frmHistorial& ventanaHistorial) { ventanaHistorial.ejecutar(); };
    auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), ventana);
    connect(f8, &QShortcut::activated, this, &TeclasHistorial::MostrarHistorial);
    // Ctrl+Z en un campo de texto deshace lo escrito en él: el atajo de la ventana sólo actúa
    // donde el campo no lo toma.
    auto* deshacer = new QShortcut(QKeySequence::Undo, ventana);
    connect(deshacer, &QShortcut::activated, this, &TeclasHistorial::DeshacerUltimo);
}

// The dialog lives on the stack, so mostrar has to finish with it before returning; ejecutar does
// so by blocking in exec.
void TeclasHistorial::MostrarHistorial() {
    const QVariantMap fila = parcelaActual_();
    if (fila.isEmpty()) {
        sesion_.mensajes->MostrarError(QStringLiteral("No hay ninguna parcela elegida."));
        return;
    }
    frmHistorial ventana(sesion_, historial::ClaveDeFila(fila), ventana_);
    mostrar(ventana);
}

// Does nothing, and says nothing, unless the host reports that it is in the state where undoing is
// allowed.
void TeclasHistorial::DeshacerUltimo() {
    if (!recorriendo_()) {
        return;
    }
    try {
        const std::optional<historial::Deshacible> d = historial::UltimoDeshacible(sesion_);
        if (!d) {
            sesion_.cajas->Mostrar(historial::kNadaQueDeshacer, QStringLiteral("Deshacer"),
                                   CajaSistema::Icono::Informacion);
            return;
        }
        if (!sesion_.cajas->Preguntar(historial::TextoConfirmacion(*d),
                                      QStringLiteral("Deshacer"))) {
            return;
        }
        // The parcel may have changed while the question was open, so Deshacer can still refuse by
        // throwing, and the reason is shown below. The host is told the row id only once the undo
        // has succeeded.
        const qint64 id = historial::Deshacer(sesion_, *d);
        alDeshacer_(id);
    } catch (const ErrorBase& e) {
        sesion_.cajas->Mostrar(e.descripcion(), QStringLiteral("Deshacer"),
                               CajaSistema::Icono::Exclamacion);
    }
}
