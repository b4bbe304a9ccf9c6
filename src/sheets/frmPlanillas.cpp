/*
 * Shows the planillas of a lote in a grid and lets the user assign, approve or return the selected
 * ones. Cargar is the centre: it reads the filters, asks the planillas namespace for the rows,
 * hands them to the model and restores the selection by planilla number. The three buttons end in
 * dar, which calls Cambiar with the selection and then Cargar, so the grid reflects the database
 * and not what the window supposes. The rules for each step are not repeated here; a rejection
 * arrives as ErrorBase and is shown as a message.
 */
#include "sheets/frmPlanillas.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QTableView>
#include <algorithm>

#include "data/Sesion.h"
#include "services/ErrorBase.h"
#include "services/Mensajes.h"
#include "ui_frmPlanillas.h"

using planillas::Planilla;

namespace {

// The order is shared with kEncabezados, with the width samples in the constructor and with the
// numeric range tested in data(). A new column goes before cCantidadColumnas, which by being last
// gives the count.
enum Columna {
    cPlanilla,
    cPartidos,
    cParcelas,
    cCargadas,
    cNoUbicadas,
    cEstado,
    cPersona,
    cCambio,
    cNota,
    cCantidadColumnas
};

const char* const kEncabezados[] = {"Planilla", "Partidos",      "Parcelas",
                                    "Cargadas", "No ubicadas",   "Estado",
                                    "Persona",  "Último cambio", "Nota"};

}  // namespace

// The reset makes the view forget its selection and current cell, so Cargar notes the selected
// planillas before calling this.
void ModeloPlanillas::Poner(QList<Planilla> filas) {
    beginResetModel();
    filas_ = std::move(filas);
    endResetModel();
}

// A flat table: a valid parent is a cell, and cells have no children.
int ModeloPlanillas::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloPlanillas::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : cCantidadColumnas;
}

QVariant ModeloPlanillas::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || indice.row() >= filas_.size()) {
        return {};
    }
    const Planilla& p = filas_.at(indice.row());
    const int c = indice.column();
    if (rol == Qt::TextAlignmentRole) {
        // The numeric columns from cParcelas to cNoUbicadas are taken as a range, so a text column
        // placed between them would be aligned to the right as well.
        return c == cPlanilla || (c >= cParcelas && c <= cNoUbicadas)
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    }
    // The tooltip gives the same text as the cell, so a long note cut off by the column width can
    // be read whole.
    if (rol != Qt::DisplayRole && rol != Qt::ToolTipRole) {
        return {};
    }
    switch (c) {
        case cPlanilla:
            return p.numero;
        case cPartidos:
            return p.textoPartidos();
        case cParcelas:
            return p.parcelas;
        case cCargadas:
            return p.cargadas;
        case cNoUbicadas:
            return p.noUbicadas;
        case cEstado:
            return planillas::NombreEstado(p.estado);
        case cPersona:
            return p.persona;
        case cCambio:
            // For example "03/05/2024 14:07 (operador)". The parenthesis is left out when nobody
            // is recorded, and the cell stays empty if the planilla never had a step.
            return p.cambio.isValid()
                       ? p.cambio.toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                             (p.quien.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(p.quien))
                       : QString();
        case cNota:
            return p.nota;
        default:
            return {};
    }
}

QVariant ModeloPlanillas::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 &&
        seccion < cCantidadColumnas) {
        return QString::fromUtf8(kEncabezados[seccion]);
    }
    // Vertical headers and other roles keep the behaviour of the base class.
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}

// Prepares the widgets and connections but reads no data: the rows and the list of personas arrive
// with Cargar.
frmPlanillas::frmPlanillas(Sesion& sesion, qint32 lote, QWidget* padre)
    : QDialog(padre), sesion_(sesion), lote_(lote), ui_(std::make_unique<Ui::frmPlanillas>()) {
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("Planillas - Varesta %1").arg(lote_));
    ui_->grdPlanillas->setModel(&modelo_);
    QTableView* grilla = ui_->grdPlanillas;
    // Nota is the last column and takes the width that is left, which is why the samples below
    // stop before it.
    grilla->horizontalHeader()->setStretchLastSection(true);
    grilla->verticalHeader()->hide();
    grilla->setWordWrap(false);
    // Alto y anchos fijos, medidos con la letra: con 40.000 filas no se mide cada celda.
    grilla->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grilla->verticalHeader()->setDefaultSectionSize(grilla->fontMetrics().height() + 6);
    const auto ancho = [&](const char* muestra) {
        return grilla->fontMetrics().horizontalAdvance(QString::fromUtf8(muestra)) + 16;
    };
    // One sample per column from cPlanilla to cCambio, in the order of the enum: the loop indexes
    // this array with c < cNota, so a new column before cNota needs its sample here.
    const char* const muestras[] = {
        "Planilla",    "Partidos 999", "Parcelas",   "Cargadas",
        "No ubicadas", "sin asignar",  "PERSONA_DE", "18/12/2026 11:53 (persona)"};
    for (int c = 0; c < cNota; ++c) {
        grilla->setColumnWidth(c, ancho(muestras[c]));
    }
    // Position 0 carries no state, and Cargar reads it as "no filter"; the other entries keep
    // their Estado as an integer in the item data.
    ui_->cboEstado->addItem(QStringLiteral("(todos)"));
    for (planillas::Estado e : planillas::Estados()) {
        ui_->cboEstado->addItem(planillas::NombreEstado(e), static_cast<int>(e));
    }
    // activated fires on the user's choice and not on changes made by code, so rebuilding
    // cboPersona inside Cargar does not call Cargar again.
    connect(ui_->cboEstado, &QComboBox::activated, this, &frmPlanillas::Cargar);
    connect(ui_->cboPersona, &QComboBox::activated, this, &frmPlanillas::Cargar);
    connect(ui_->cmdAsignar, &QPushButton::clicked, this, &frmPlanillas::Asignar);
    connect(ui_->cmdAprobar, &QPushButton::clicked, this, &frmPlanillas::Aprobar);
    connect(ui_->cmdDevolver, &QPushButton::clicked, this, &frmPlanillas::Devolver);
    connect(ui_->cmdReleer, &QPushButton::clicked, this, &frmPlanillas::Cargar);
    connect(ui_->cmdSalir, &QPushButton::clicked, this, &QDialog::accept);
    // Tells cancelling from accepting an empty text: nullopt leaves everything as it was, while an
    // empty name goes on to Cambiar, which answers with its message. The list is editable, so a
    // persona who has no planilla yet can be typed.
    pedirPersona = [this](const QStringList& personas) -> std::optional<QString> {
        bool ok = false;
        const QString persona = QInputDialog::getItem(
            this, QStringLiteral("Asignar"),
            QStringLiteral("Persona (usuario con que entra a Calix) que carga las planillas "
                           "elegidas:"),
            personas, 0, true, &ok);
        return ok ? std::optional<QString>(persona) : std::nullopt;
    };
    // Follows the same convention as pedirPersona: nullopt for cancel, and any accepted text, even
    // an empty one, is left for Rechazo to judge.
    pedirNota = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString nota = QInputDialog::getText(
            this, QStringLiteral("Devolver"),
            QStringLiteral("Qué hay que corregir (la nota se ve en la carga):"), QLineEdit::Normal,
            QString(), &ok);
        return ok ? std::optional<QString>(nota) : std::nullopt;
    };
    ui_->grdPlanillas->setFocus();
}

frmPlanillas::~frmPlanillas() = default;

QTableView* frmPlanillas::grdPlanillas() const {
    return ui_->grdPlanillas;
}
QComboBox* frmPlanillas::cboEstado() const {
    return ui_->cboEstado;
}
QComboBox* frmPlanillas::cboPersona() const {
    return ui_->cboPersona;
}

void frmPlanillas::Cargar() {
    // Must come before the model is refilled, since the reset clears the selection.
    const QList<qint32> elegidas = Elegidas();
    planillas::Filtro filtro;
    if (ui_->cboEstado->currentIndex() > 0) {
        filtro.estado = static_cast<planillas::Estado>(ui_->cboEstado->currentData().toInt());
    }
    if (ui_->cboPersona->currentIndex() > 0) {
        filtro.persona = ui_->cboPersona->currentText();
    }
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Undoes the wait cursor on every way out of the block. When something throws, it runs
        // before the catch, so the error message appears with the normal cursor.
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        const qint64 cuit = sesion_.cuitActual.toLongLong();
        const QString persona = filtro.persona;
        // Read before clearing the combo, so a failure in this query leaves the previous list of
        // personas in place.
        const QStringList personas = planillas::Personas(sesion_.conexionLocal, cuit, lote_);
        ui_->cboPersona->clear();
        ui_->cboPersona->addItem(QStringLiteral("(todas)"));
        ui_->cboPersona->addItems(personas);
        ui_->cboPersona->setCurrentIndex(qMax(0, ui_->cboPersona->findText(persona)));
        // Listar finishes before Poner starts: if it throws, the grid keeps the rows it had.
        modelo_.Poner(planillas::Listar(sesion_.conexionLocal, cuit, lote_, filtro));
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    ui_->lblCantidad->setText(QStringLiteral("%1 planillas").arg(modelo_.rowCount()));
    Elegir(elegidas);
}

// Returns planilla numbers instead of rows, since row positions change with the filter. They come
// sorted because the selection model gives no useful order, and Cambiar processes them and records
// their events in this order.
QList<qint32> frmPlanillas::Elegidas() const {
    QList<qint32> numeros;
    const QItemSelectionModel* seleccion = ui_->grdPlanillas->selectionModel();
    // Covers the time before the grid has a model, when there is no selection model either.
    if (!seleccion) {
        return numeros;
    }
    for (const QModelIndex& i : seleccion->selectedRows()) {
        numeros << modelo_.FilaEn(i.row()).numero;
    }
    std::sort(numeros.begin(), numeros.end());
    return numeros;
}

// Selects again the planillas that are still in view; those the filter hides drop out of the
// selection, so a later step does not reach rows the user cannot see.
void frmPlanillas::Elegir(const QList<qint32>& numeros) {
    QItemSelection seleccion;
    int primera = -1;
    for (int fila = 0; fila < modelo_.rowCount(); ++fila) {
        if (numeros.contains(modelo_.FilaEn(fila).numero)) {
            // Marks the row from the first column to the last, because selectedRows() in Elegidas
            // returns only rows that are selected whole.
            seleccion.select(modelo_.index(fila, 0), modelo_.index(fila, cCantidadColumnas - 1));
            if (primera < 0) {
                primera = fila;
            }
        }
    }
    QItemSelectionModel* modelo = ui_->grdPlanillas->selectionModel();
    modelo->select(seleccion, QItemSelectionModel::ClearAndSelect);
    if (primera >= 0) {
        // NoUpdate moves the current cell without touching the selection just made; the keyboard
        // then continues from the first selected row.
        modelo->setCurrentIndex(modelo_.index(primera, 0), QItemSelectionModel::NoUpdate);
    }
}

// Common path of the three buttons: takes the selection, gives the step to all of it in one call
// and reloads.
void frmPlanillas::dar(planillas::Paso paso, const QString& persona, const QString& nota) {
    const QList<qint32> elegidas = Elegidas();
    if (elegidas.isEmpty()) {
        sesion_.mensajes->MostrarAdvertencia(
            QStringLiteral("Elija una o más planillas (Espacio o Ctrl con las flechas)."));
        return;
    }
    try {
        planillas::Cambiar(sesion_, sesion_.cuitActual.toLongLong(), lote_, elegidas, paso, persona,
                           nota);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
    }
    // Also runs after an error, since a rejection may mean that the planillas changed after they
    // were listed.
    Cargar();
    ui_->grdPlanillas->setFocus();
}

void frmPlanillas::Asignar() {
    QStringList personas =
        planillas::Personas(sesion_.conexionLocal, sesion_.cuitActual.toLongLong(), lote_);
    // Offers the current operator even before anything is assigned in the lote, so the list is
    // never empty.
    if (!personas.contains(sesion_.operador)) {
        personas << sesion_.operador;
    }
    // With nothing selected, goes straight to dar, which shows its warning and returns; the user
    // is not asked for a name that would not be used.
    if (Elegidas().isEmpty()) {
        dar(planillas::Paso::Asignar, {}, {});
        return;
    }
    if (const auto persona = pedirPersona(personas)) {
        dar(planillas::Paso::Asignar, *persona, {});
    }
}

void frmPlanillas::Aprobar() {
    dar(planillas::Paso::Aprobar, {}, {});
}

void frmPlanillas::Devolver() {
    // Same shortcut as in Asignar: the warning about the empty selection comes before the question
    // for the note.
    if (Elegidas().isEmpty()) {
        dar(planillas::Paso::Devolver, {}, {});
        return;
    }
    if (const auto nota = pedirNota()) {
        dar(planillas::Paso::Devolver, {}, *nota);
    }
}
