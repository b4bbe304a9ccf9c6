/*
 * Runs a query once, keeps all its rows in memory and lets the caller move through them, edit them
 * and search them. filas_ and ids_ run in parallel, one entry per row, and actual_ is the position
 * shared by reading, editing and searching. An edit starts with AgregarNuevo or Editar, collects
 * values through Fijar in buffer_, and reaches the database only in Actualizar. Searches are
 * evaluated by the engine, and the result is mapped back to a position in the stored rows.
 */
#include "services/CRegistros.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "services/ConsultaInterna.h"

using consulta::kCampoFila;

namespace {

// La consulta como subconsulta: sin el punto y coma final que la cerraría.
QString sinCierre(QString sql) {
    // Removes any trailing mix of spaces and semicolons: "SELECT a FROM t ; " becomes "SELECT a
    // FROM t".
    static const QRegularExpression cierre(QStringLiteral("[\\s;]+$"));
    return sql.remove(cierre);
}

}  // namespace

CRegistros::CRegistros(GuardiaEscritura& guardia, const QString& conexion, const QString& sql,
                       const QVariantList& parametros, bool actualizable)
    : motor_(&guardia), conexion_(conexion), sql_(sinCierre(sql)), parametros_(parametros) {
    if (actualizable) {
        // An empty tabla_ marks the set as read-only from here on; exigirActualizable,
        // BuscarPrimero and ClavePrincipal all rely on that.
        tabla_ = consulta::TablaBase(sql_, true);
    }
    QSqlDatabase db = this->base();
    const bool servidor = consulta::EsServidor(db);
    auto q = consulta::Ejecutar(db, tabla_.isEmpty() ? sql_ : consulta::ConIdDeFila(sql_, tabla_),
                                parametros_);
    QSqlRecord rec = q.record();
    // For an updatable set column 0 holds the row id, which goes to ids_ and stays out of campos_.
    // Data columns therefore start at 1.
    const int primera = tabla_.isEmpty() ? 0 : 1;
    for (int i = primera; i < rec.count(); ++i) {
        campos_ << (servidor ? consulta::NombreCampo(rec.fieldName(i)) : rec.fieldName(i));
    }
    while (q.next()) {
        QVector<QVariant> fila;
        fila.reserve(campos_.size());
        for (int i = primera; i < rec.count(); ++i) {
            fila << q.value(i);
        }
        filas_ << fila;
        // Read-only rows get -1, so ids_ keeps the same length as filas_.
        ids_ << (primera ? q.value(0).toLongLong() : -1);
    }
    // next() returns false both at the end and on a failure, so the error is checked after the
    // loop; otherwise a broken read would pass for a shorter result.
    if (q.lastError().isValid()) {
        throw ErroresMotor::DeQt(q.lastError(), db.databaseName());
    }
}

QSqlDatabase CRegistros::base() const {
    // The false argument stops Qt from opening a closed connection by itself; the closed state is
    // reported as an error instead.
    QSqlDatabase db = QSqlDatabase::database(conexion_, false);
    if (!db.isOpen()) {
        throw ErroresMotor::Error(ErroresMotor::ObjetoNoValido);
    }
    return db;
}

void CRegistros::MoverSiguiente() {
    // The position may reach filas_.size(), one past the last row, and MoverAnterior may go down
    // to -1. With 3 rows the range is -1 to 3, and IrA clamps to the same limits.
    if (actual_ < filas_.size()) {
        ++actual_;
    }
}

void CRegistros::MoverAnterior() {
    if (actual_ >= 0) {
        --actual_;
    }
}

void CRegistros::IrA(int posicion) {
    actual_ = qBound(-1, posicion, static_cast<int>(filas_.size()));
}

int CRegistros::indiceCampo(const QString& campo) const {
    for (int i = 0; i < campos_.size(); ++i) {
        // Names are compared without regard to case, and the first of two columns with the same
        // name wins.
        if (campos_[i].compare(campo, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void CRegistros::exigirActual() const {
    if (!HayRegistroActual()) {
        throw ErroresMotor::Error(ErroresMotor::SinRegistroActivo);
    }
}

void CRegistros::exigirActualizable() const {
    if (tabla_.isEmpty()) {
        throw ErroresMotor::Error(ErroresMotor::SoloLectura);
    }
}

QVariant CRegistros::Valor(const QString& campo) const {
    int i = indiceCampo(campo);
    if (i < 0) {
        throw ErroresMotor::Error(ErroresMotor::ElementoNoEncontrado, campo);
    }
    return Valor(i);
}

QVariant CRegistros::Valor(int columna) const {
    // While an edit is open, reads come from the buffer, so the caller sees pending values, even
    // for a new row that has no position yet.
    if (modo_ != Modo::Ninguno) {
        return buffer_.value(columna);
    }
    exigirActual();
    return filas_[actual_].value(columna);
}

void CRegistros::AgregarNuevo() {
    exigirActualizable();
    modo_ = Modo::Agregando;
    // The buffer starts with nulls and no column marked, so columns never passed to Fijar are left
    // out of the INSERT and take the engine's defaults.
    buffer_ = QVector<QVariant>(campos_.size());
    modificado_ = QVector<bool>(campos_.size(), false);
}

void CRegistros::Editar() {
    exigirActualizable();
    exigirActual();
    modo_ = Modo::Editando;
    // The buffer is a copy: the stored row does not change until Actualizar succeeds.
    buffer_ = filas_[actual_];
    modificado_ = QVector<bool>(campos_.size(), false);
}

void CRegistros::Fijar(const QString& campo, const QVariant& valor) {
    if (modo_ == Modo::Ninguno) {
        throw ErroresMotor::Error(ErroresMotor::SinEdicion);
    }
    int i = indiceCampo(campo);
    if (i < 0) {
        throw ErroresMotor::Error(ErroresMotor::ElementoNoEncontrado, campo);
    }
    buffer_[i] = valor;
    // The mark is set even if the value equals the old one, and only marked columns are written.
    modificado_[i] = true;
}

QVector<QVariant> CRegistros::leerFila(qint64 idFila) {
    // Se relee la fila completa para ver los valores por defecto que puso el motor.
    QSqlDatabase db = base();
    auto q = consulta::Ejecutar(
        db,
        QStringLiteral("SELECT * FROM (SELECT %1.rowid AS %2, * FROM %1) AS calix_t WHERE %2 = ?")
            .arg(tabla_, QLatin1String(kCampoFila)),
        {idFila});
    // If the row cannot be found, the result is a row of nulls with the usual number of columns.
    QVector<QVariant> fila(campos_.size());
    if (q.next()) {
        QSqlRecord rec = q.record();
        for (int i = 0; i < campos_.size(); ++i) {
            int j = rec.indexOf(campos_[i]);
            // A column of the query that the table lacks, such as a computed one, keeps its value
            // from the buffer.
            fila[i] = j >= 0 ? q.value(j) : buffer_.value(i);
        }
    }
    return fila;
}

void CRegistros::Actualizar() {
    if (modo_ == Modo::Ninguno) {
        throw ErroresMotor::Error(ErroresMotor::SinEdicion);
    }
    QStringList nombres;
    QVariantList valores;
    for (int i = 0; i < campos_.size(); ++i) {
        if (modificado_[i]) {
            nombres << campos_[i];
            valores << buffer_[i];
        }
    }
    QSqlDatabase db = base();
    // The transaction check comes before any SQL is sent, so nothing is written if it throws.
    motor_->exigirTransaccionViva();
    try {
        if (modo_ == Modo::Agregando) {
            QString sql;
            if (nombres.isEmpty()) {
                // An INSERT with an empty column list is not valid SQL, so a new row without any
                // set column needs this form.
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabla_);
            } else {
                QStringList marcas(nombres.size(), QStringLiteral("?"));
                sql =
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(tabla_, nombres.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
            }
            // El servidor no da el id del alta por su cuenta: se pide con la sentencia.
            const bool servidor = consulta::EsServidor(db);
            auto q = consulta::Ejecutar(
                db, servidor ? sql + QStringLiteral(" RETURNING rowid") : sql, valores);
            qint64 id =
                servidor ? (q.next() ? q.value(0).toLongLong() : 0) : q.lastInsertId().toLongLong();
            // The row is read back before either list grows, so if that read throws, filas_ and
            // ids_ still match.
            filas_ << leerFila(id);
            ids_ << id;
            ultimoModificado_ = static_cast<int>(filas_.size()) - 1;
        } else {
            if (!nombres.isEmpty()) {
                QStringList asignaciones;
                for (const auto& n : nombres) {
                    asignaciones << n + QStringLiteral("=?");
                }
                // The id goes last because its placeholder follows those of SET: changing a and b
                // in row 7 binds a, b and 7 to "SET a=?,b=? WHERE rowid=?".
                valores << ids_[actual_];
                consulta::Ejecutar(db,
                                   QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                       .arg(tabla_, asignaciones.join(QLatin1Char(','))),
                                   valores);
            }
            // With no marked columns the UPDATE is skipped, but the row is still refreshed from
            // the database.
            filas_[actual_] = leerFila(ids_[actual_]);
            ultimoModificado_ = actual_;
        }
    } catch (const ErrorBase& e) {
        // modo_ is not reset on failure, so the edit stays open with its buffer and the caller can
        // correct and retry, or cancel.
        motor_->anotar(e);
        throw;
    }
    modo_ = Modo::Ninguno;
    // From now on the stored rows may differ from what the query would return, so BuscarPrimero
    // stops relying on query positions.
    alterado_ = true;
}

void CRegistros::CancelarActualizacion() {
    // The buffer can stay as it is, because it is not read in this mode and the next edit replaces
    // it.
    modo_ = Modo::Ninguno;
}

void CRegistros::IrAUltimoModificado() {
    if (ultimoModificado_ >= 0) {
        // Adding a row does not move actual_, so this call is needed to stand on the new row.
        actual_ = ultimoModificado_;
    }
}

bool CRegistros::BuscarPrimero(const QString& criterio) {
    // Set before the search, so an exception also leaves the result as "no match". A failed search
    // does not move actual_.
    sinCoincidencia_ = true;
    QSqlDatabase db = base();
    int encontrada = -1;
    if (alterado_) {
        encontrada = buscarPorId(criterio);
    } else {
        // El motor numera las filas en el orden en que la consulta las da (el de su ORDER BY,
        // o el suyo propio si no tiene) y devuelve la primera que cumple el criterio. Con el
        // rowid se confirma que es la misma fila que se guardó al abrir.
        const bool conId = !tabla_.isEmpty();
        const QString sql =
            QStringLiteral(
                "SELECT pos%1 FROM (SELECT row_number() OVER () - 1 AS pos%1, (%2) AS "
                "%3 FROM (%4) AS calix_c) AS calix_b WHERE %3 ORDER BY pos LIMIT 1")
                .arg(conId ? QStringLiteral(", ") + QLatin1String(kCampoFila) : QString(), criterio,
                     QLatin1String(consulta::kCampoCumple),
                     conId ? consulta::ConIdDeFila(sql_, tabla_) : sql_);
        auto q = consulta::Ejecutar(db, sql, parametros_);
        if (q.next()) {
            const int pos = q.value(0).toInt();
            // The limit is tested first because pos indexes ids_. With ids 5, 9, 12 and row 9
            // since deleted, position 1 now returns id 12 instead of 9, and the search is repeated
            // by id.
            if (pos >= filas_.size() || (conId && ids_[pos] != q.value(1).toLongLong())) {
                // La tabla cambió desde que se abrió el conjunto: vale la fila guardada.
                q.finish();
                encontrada = conId ? buscarPorId(criterio) : -1;
            } else {
                encontrada = pos;
            }
        }
    }
    if (encontrada < 0) {
        return false;
    }
    actual_ = encontrada;
    sinCoincidencia_ = false;
    return true;
}

// Las filas agregadas o editadas en este conjunto pueden ya no cumplir la condición de la
// consulta ni estar en su orden: el motor evalúa el criterio sobre toda la tabla y vale la
// primera coincidencia en el orden guardado.
int CRegistros::buscarPorId(const QString& criterio) {
    if (tabla_.isEmpty()) {
        return -1;
    }
    static const QRegularExpression lista(
        QStringLiteral("^\\s*select\\s+(.*?)\\s+from\\s+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Reusing the query's column list lets the criterion name its aliases. The query's own WHERE
    // is left out, and so are its parameters.
    const QString columnas = lista.match(sql_).captured(1);
    QSqlDatabase db = base();
    auto q = consulta::Ejecutar(
        db,
        QStringLiteral("SELECT %1 FROM (SELECT %2.rowid AS %1, %3 FROM %2) AS calix_t WHERE (%4)")
            .arg(QLatin1String(kCampoFila), tabla_, columnas, criterio),
        {});
    QHash<qint64, int> posicion;
    posicion.reserve(ids_.size());
    for (int i = 0; i < ids_.size(); ++i) {
        posicion.insert(ids_[i], i);
    }
    int primera = -1;
    while (q.next()) {
        const int i = posicion.value(q.value(0).toLongLong(), -1);
        // Ids outside the set give -1 and are skipped; the lowest position wins. With ids_ 5, 9,
        // 12 and matches 12, 20, 9, the positions are 2, -1, 1 and the result is 1.
        if (i >= 0 && (primera < 0 || i < primera)) {
            primera = i;
        }
    }
    return primera;
}

// Returns the key columns in key order, or an empty list for a read-only set, in which case
// CriterioRegistro falls back to all fields.
QStringList CRegistros::ClavePrincipal() const {
    QStringList clave;
    if (tabla_.isEmpty()) {
        return clave;
    }
    QSqlDatabase db = base();
    if (consulta::EsServidor(db)) {
        auto c = consulta::Ejecutar(
            db,
            QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = "
                           "i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indrelid = "
                           "?::regclass AND i.indisprimary ORDER BY array_position("
                           "i.indkey::int2[], a.attnum)"),
            {tabla_.toLower()});
        while (c.next()) {
            clave << c.value(0).toString();
        }
        return clave;
    }
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(tabla_))) {
        QMap<int, QString> porOrden;
        while (q.next()) {
            // Column 5 of table_info is 0 outside the key and otherwise the place within it. The
            // map sorts by that place, so PRIMARY KEY (b, a) gives b, a whatever the table's
            // column order.
            int pk = q.value(5).toInt();
            if (pk > 0) {
                porOrden[pk] = q.value(1).toString();
            }
        }
        clave = porOrden.values();
    }
    return clave;
}
