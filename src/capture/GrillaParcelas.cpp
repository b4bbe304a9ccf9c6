/*
 * Presents selected fields of another model, listado_, as a flat grid with its own headings and
 * alignments, keeping no row data itself. Rows have the same number in both models, while columns
 * are translated through columnas_. The list's resets, moves, removals and data changes are
 * repeated as this model's own signals, so attached views follow it.
 */
#include "capture/GrillaParcelas.h"

#include "services/ModeloVentana.h"

// The position here is the grid's column number and also the index into columnas_, so reordering
// entries reorders the grid.
const std::array<GrillaParcelas::Columna, 6> GrillaParcelas::kColumnas{{
    {"Cargado", "formatoGenero", Qt::AlignCenter, 700},
    {"Planilla", "par_Planilla", Qt::AlignLeft | Qt::AlignVCenter, 600},
    {"Pdo", "par_Pdo", Qt::AlignLeft | Qt::AlignVCenter, 400},
    {"Pda", "par_Pda", Qt::AlignLeft | Qt::AlignVCenter, 700},
    {"Nomenclatura Catastral", "par_Nomen", Qt::AlignLeft | Qt::AlignVCenter, 5600},
    {"Ubicada", "Ubicada", Qt::AlignCenter, 720},
}};

GrillaParcelas::GrillaParcelas(ModeloVentana& listado, QObject* padre)
    : QAbstractTableModel(padre), listado_(listado) {
    columnas_.fill(-1);
    // El listado avisa cada lectura: la grilla se rehace con él y vuelve a ubicar sus columnas.
    connect(&listado_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { beginResetModel(); });
    // Columns are located before endResetModel because views ask for cells again on that signal,
    // and a new read may have placed the fields elsewhere.
    connect(&listado_, &QAbstractItemModel::modelReset, this, [this] {
        ubicarColumnas();
        endResetModel();
    });
    // Reubicar mueve o quita una fila: la grilla lo repite con la misma numeración.
    connect(&listado_, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex&, int desde, int hasta, const QModelIndex&, int destino) {
                // The destination follows Qt's numbering before the move: taking row 2 to just
                // after row 5 arrives as 6, and is passed on unchanged.
                beginMoveRows({}, desde, hasta, {}, destino);
            });
    connect(&listado_, &QAbstractItemModel::rowsMoved, this, [this] { endMoveRows(); });
    connect(
        &listado_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int desde, int hasta) { beginRemoveRows({}, desde, hasta); });
    connect(&listado_, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&listado_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& desde, const QModelIndex& hasta) {
                // The whole row is announced, since the list's column numbers mean nothing in the
                // grid.
                emit dataChanged(index(desde.row(), 0), index(hasta.row(), columnCount() - 1));
            });
    // A list filled before this constructor ran sends no reset, so the columns are located here
    // too.
    ubicarColumnas();
}

void GrillaParcelas::ubicarColumnas() {
    for (size_t i = 0; i < kColumnas.size(); ++i) {
        columnas_[i] = listado_.Columna(QString::fromLatin1(kColumnas[i].campo));
    }
}

int GrillaParcelas::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : listado_.rowCount();
}

int GrillaParcelas::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(kColumnas.size());
}

QVariant GrillaParcelas::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || indice.column() >= columnCount()) {
        return {};
    }
    if (rol == Qt::TextAlignmentRole) {
        return QVariant::fromValue(kColumnas[indice.column()].alineacion);
    }
    if (rol != Qt::DisplayRole) {
        return {};
    }
    // Only the column is translated: grid column 3 reads the list at columnas_[3], where par_Pda
    // was found.
    return listado_.Valor(indice.row(), columnas_[indice.column()]);
}

QVariant GrillaParcelas::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion == Qt::Horizontal && seccion >= 0 && seccion < columnCount()) {
        if (rol == Qt::DisplayRole) {
            return QString::fromUtf8(kColumnas[seccion].titulo);
        }
        if (rol == Qt::TextAlignmentRole) {
            return QVariant::fromValue(kColumnas[seccion].alineacion);
        }
    }
    // Without this case the base class would number the rows from 1.
    if (orientacion == Qt::Vertical && rol == Qt::DisplayRole) {
        return QString();  // sólo el selector de fila, sin números
    }
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}
