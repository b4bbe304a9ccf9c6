#include "services/ModeloVentana.h"

#include <algorithm>

#include "services/CBaseDatos.h"
#include "services/ConsultaInterna.h"
#include "services/Transaccion.h"

using consulta::kCampoFila;

ModeloVentana::ModeloVentana(CBaseDatos& base, QObject* padre)
    : QAbstractTableModel(padre), base_(base) {}

void ModeloVentana::Fijar(const QString& consulta, const QVariantList& parametros,
                          const QString& orden) {
    consulta_ = consulta;
    parametros_ = parametros;
    orden_ = orden.trimmed();
    tabla_ = consulta::TablaBase(consulta_, false);
    if (tabla_.isEmpty()) {
        throw ErroresMotor::Error(
            ErroresMotor::Generico,
            QStringLiteral("El listado debe leer una sola tabla: %1").arg(consulta));
    }
}

QString ModeloVentana::consultaConId() const {
    return consulta::ConIdDeFila(consulta_, tabla_);
}

// El rowid al final del orden hace única cada clave: el orden de Cargar() y el de Buscar()
// son siempre el mismo, aun entre filas que empatan.
QString ModeloVentana::ordenConId() const {
    return (orden_.isEmpty() ? QString() : orden_ + QStringLiteral(", ")) +
           QLatin1String(kCampoFila);
}

void ModeloVentana::Cargar() {
    QVector<qint64> ids;
    QStringList campos;
    {
        Sentencia s(base_, QStringLiteral("SELECT %1 FROM (%2) ORDER BY %3")
                               .arg(QLatin1String(kCampoFila), consultaConId(), ordenConId()));
        s.valores(1, parametros_);
        while (s.paso()) {
            ids.append(s.columna(0).toLongLong());
        }
    }
    {
        // Los nombres de las columnas, sin leer filas.
        Sentencia s(base_, QStringLiteral("SELECT * FROM (%1) LIMIT 0").arg(consultaConId()));
        for (int i = 1; i < s.columnas(); ++i) {
            campos << s.nombreColumna(i);
        }
    }
    beginResetModel();
    ids_ = std::move(ids);
    campos_ = std::move(campos);
    ventanas_.clear();
    recientes_.clear();
    ventanasLeidas_ = 0;
    endResetModel();
}

int ModeloVentana::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(ids_.size());
}

int ModeloVentana::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(campos_.size());
}

QVariant ModeloVentana::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || (rol != Qt::DisplayRole && rol != Qt::EditRole)) {
        return {};
    }
    return Valor(indice.row(), indice.column());
}

QVariant ModeloVentana::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 &&
        seccion < campos_.size()) {
        return campos_[seccion];
    }
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}

int ModeloVentana::Columna(const QString& campo) const {
    for (int i = 0; i < campos_.size(); ++i) {
        if (campos_[i].compare(campo, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant ModeloVentana::Valor(int fila, int columna) const {
    if (fila < 0 || fila >= ids_.size() || columna < 0 || columna >= campos_.size()) {
        return {};
    }
    const Ventana& v = ventana(fila / FilasPorVentana);
    return v[fila % FilasPorVentana].value(columna);
}

QVariant ModeloVentana::Valor(int fila, const QString& campo) const {
    const int columna = Columna(campo);
    if (columna < 0) {
        throw ErroresMotor::Error(ErroresMotor::ElementoNoEncontrado, campo);
    }
    return Valor(fila, columna);
}

qint64 ModeloVentana::IdDeFila(int fila) const {
    return fila >= 0 && fila < ids_.size() ? ids_[fila] : -1;
}

int ModeloVentana::FilaDeId(qint64 id) const {
    const auto it = std::find(ids_.cbegin(), ids_.cend(), id);
    return it == ids_.cend() ? -1 : static_cast<int>(it - ids_.cbegin());
}

// Una ventana se lee por rowid con una sentencia que se termina enseguida: el modelo no deja
// lecturas abiertas que demoren a otro escritor.
const ModeloVentana::Ventana& ModeloVentana::ventana(int numero) const {
    auto it = ventanas_.find(numero);
    if (it != ventanas_.end()) {
        recientes_.removeOne(numero);
        recientes_.append(numero);
        return *it;
    }
    const int desde = numero * FilasPorVentana;
    const int hasta = qMin(static_cast<int>(ids_.size()), desde + FilasPorVentana);
    QHash<qint64, int> lugar;
    lugar.reserve(hasta - desde);
    for (int i = desde; i < hasta; ++i) {
        lugar.insert(ids_[i], i - desde);
    }
    // Siempre FilasPorVentana marcas, así la sentencia es la misma para toda ventana; las que
    // sobran en la última quedan en NULL.
    static const QString marcas = QStringList(FilasPorVentana, QStringLiteral("?")).join(',');
    Sentencia s(base_, QStringLiteral("SELECT * FROM (%1) WHERE %2 IN (%3)")
                           .arg(consultaConId(), QLatin1String(kCampoFila), marcas));
    int indice = s.valores(1, parametros_);
    for (int i = desde; i < hasta; ++i) {
        s.entero(indice++, ids_[i]);
    }
    // Una fila borrada desde Cargar() queda vacía en su lugar.
    Ventana v(hasta - desde, QVector<QVariant>(campos_.size()));
    const int columnas = static_cast<int>(campos_.size());
    while (s.paso()) {
        const int i = lugar.value(s.columna(0).toLongLong(), -1);
        if (i < 0) {
            continue;
        }
        for (int c = 0; c < columnas; ++c) {
            v[i][c] = s.columna(c + 1);
        }
    }
    ++ventanasLeidas_;
    if (recientes_.size() >= VentanasGuardadas) {
        ventanas_.remove(recientes_.takeFirst());
    }
    recientes_.append(numero);
    return *ventanas_.insert(numero, std::move(v));
}

int ModeloVentana::Buscar(const QString& criterio, const QVariantList& parametros,
                          int desdeFila) const {
    // El motor numera las filas con el mismo orden que fijó Cargar() y da la primera que
    // cumple el criterio desde la fila pedida.
    Sentencia s(base_, QStringLiteral("SELECT pos, %1 FROM (SELECT row_number() OVER (ORDER BY %2) "
                                      "- 1 AS pos, %1, (%3) AS %4 FROM (%5)) WHERE pos >= ? AND %4 "
                                      "ORDER BY pos LIMIT 1")
                           .arg(QLatin1String(kCampoFila), ordenConId(), criterio,
                                QLatin1String(consulta::kCampoCumple), consultaConId()));
    // Los parámetros van en el orden en que aparecen sus marcas: criterio, consulta, desde.
    int indice = s.valores(1, parametros);
    indice = s.valores(indice, parametros_);
    s.entero(indice, qMax(0, desdeFila));
    if (!s.paso()) {
        return -1;
    }
    const int pos = s.columna(0).toInt();
    const qint64 id = s.columna(1).toLongLong();
    s.reiniciar();
    // Si otro cambió la tabla desde Cargar(), vale la fila encontrada donde quedó en el listado.
    return pos < ids_.size() && ids_[pos] == id ? pos : FilaDeId(id);
}

void ModeloVentana::Releer(int fila) {
    if (fila < 0 || fila >= ids_.size()) {
        return;
    }
    const int numero = fila / FilasPorVentana;
    ventanas_.remove(numero);
    recientes_.removeOne(numero);
    const int desde = numero * FilasPorVentana;
    const int hasta = qMin(static_cast<int>(ids_.size()), desde + FilasPorVentana) - 1;
    emit dataChanged(index(desde, 0), index(hasta, static_cast<int>(campos_.size()) - 1));
}
