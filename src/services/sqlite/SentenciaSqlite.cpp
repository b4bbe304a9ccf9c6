/*
 * Wraps one sqlite3_stmt: the constructor compiles the text, the binding methods fill parameters
 * numbered from 1, and the statement is then stepped once by ejecutar or row by row by paso.
 * Column readers look at the row of the latest step. Bound values survive a reset, so a statement
 * can run again after changing only some of them. Errors are read from the connection before
 * another call can replace them.
 */
#include "services/sqlite/SentenciaSqlite.h"

#include <sqlite3.h>

#include "services/CBaseDatos.h"
#include "services/ConsultaInterna.h"

SentenciaSqlite::SentenciaSqlite(CBaseDatos& base, const QString& sql)
    : db_(base.Nativo()), ruta_(base.Ruta()) {
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, u.constData(), static_cast<int>(u.size()), &st_, nullptr) !=
        SQLITE_OK) {
        // A failed compile leaves st_ null, so nothing leaks although the destructor does not run
        // after this throw.
        throw error();
    }
}

SentenciaSqlite::~SentenciaSqlite() {
    if (st_) {
        sqlite3_finalize(st_);
    }
}

void SentenciaSqlite::entero(int indice, qint64 valor) {
    sqlite3_bind_int64(st_, indice, valor);
}

void SentenciaSqlite::texto(int indice, QStringView valor) {
    // A null pointer would bind NULL instead of empty text. The buffer is static because
    // SQLITE_STATIC makes SQLite keep the pointer without copying; for the same reason the
    // caller's text must outlive the execution.
    static const char16_t vacio[] = u"";
    // The length is in bytes, two per UTF-16 unit: three units give 6.
    sqlite3_bind_text16(st_, indice, valor.isEmpty() ? vacio : valor.utf16(),
                        static_cast<int>(valor.size() * 2), SQLITE_STATIC);
}

void SentenciaSqlite::textoUtf8(int indice, QByteArrayView valor) {
    sqlite3_bind_text(st_, indice, valor.isEmpty() ? "" : valor.data(),
                      static_cast<int>(valor.size()), SQLITE_STATIC);
}

void SentenciaSqlite::valor(int indice, const QVariant& valor) {
    QByteArray t;
    switch (consulta::Clasificar(valor)) {
        case consulta::ClaseValor::Nulo:
            sqlite3_bind_null(st_, indice);
            return;
        case consulta::ClaseValor::Logico:
        case consulta::ClaseValor::Entero:
            sqlite3_bind_int64(st_, indice, valor.toLongLong());
            return;
        case consulta::ClaseValor::Real:
            sqlite3_bind_double(st_, indice, valor.toDouble());
            return;
        case consulta::ClaseValor::Fecha:
            t = TextoFechaMotor(valor.toDateTime()).toUtf8();
            break;
        case consulta::ClaseValor::Texto:
            t = valor.toString().toUtf8();
            break;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since t dies on return.
    sqlite3_bind_text(st_, indice, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

qint64 SentenciaSqlite::ejecutar() {
    const int rc = sqlite3_step(st_);
    // One step is enough for a change of rows; a row that comes back is dropped by the reset.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const ErrorBase e = error();
        sqlite3_reset(st_);
        throw e;
    }
    // The count belongs to the connection's latest INSERT, UPDATE or DELETE, so after another kind
    // of statement it still shows the earlier one.
    const qint64 afectadas = sqlite3_changes64(db_);
    sqlite3_reset(st_);
    return afectadas;
}

bool SentenciaSqlite::paso() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    const ErrorBase e = error();
    sqlite3_reset(st_);
    throw e;
}

// Reads from the current position to the end. NULL and values not stored as integers become -1,
// keeping one entry per row.
QVector<qint64> SentenciaSqlite::columnaEnteros(int indice) {
    QVector<qint64> enteros;
    while (paso()) {
        enteros.append(enteroGuardado(indice).value_or(-1));
    }
    return enteros;
}

QVariant SentenciaSqlite::columna(int indice) const {
    // Goes by the type of the stored value, not the declared one, so one column can give different
    // types from row to row.
    switch (sqlite3_column_type(st_, indice)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(st_, indice)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st_, indice));
        case SQLITE_NULL:
            return QVariant();
        default:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, indice)),
                                  sqlite3_column_bytes(st_, indice)));
    }
}

// The view points into SQLite's memory and ends with the next step, reset or finalize. NULL gives
// a null view.
QByteArrayView SentenciaSqlite::textoUtf8(int indice) const {
    const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(st_, indice));
    return texto ? QByteArrayView(texto, sqlite3_column_bytes(st_, indice)) : QByteArrayView();
}

std::optional<qint64> SentenciaSqlite::enteroGuardado(int indice) const {
    // The type is checked first because sqlite3_column_int64 would convert text or NULL to a
    // number, such as 0.
    if (sqlite3_column_type(st_, indice) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return sqlite3_column_int64(st_, indice);
}

int SentenciaSqlite::columnas() const {
    return sqlite3_column_count(st_);
}

QString SentenciaSqlite::nombreColumna(int indice) const {
    return QString::fromUtf8(sqlite3_column_name(st_, indice));
}

void SentenciaSqlite::reiniciar() {
    sqlite3_reset(st_);
}

ErrorBase SentenciaSqlite::error() const {
    // The extended code tells apart failures that share a basic code, such as unique and foreign
    // key violations.
    return ErroresMotor::DeSqlite(sqlite3_extended_errcode(db_),
                                  QString::fromUtf8(sqlite3_errmsg(db_)), ruta_);
}
