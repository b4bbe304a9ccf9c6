#include "services/Transaccion.h"

#include <sqlite3.h>

#include <QVariant>

#include "services/CBaseDatos.h"
#include "services/ConsultaInterna.h"
#include "services/SentenciaPg.h"

Transaccion::Transaccion(CBaseDatos& base)
    : base_(base), profundidad_(base.ProfundidadTransaccion()) {
    base_.IniciarTransaccion();
    activa_ = true;
}

Transaccion::~Transaccion() {
    Deshacer();
}

void Transaccion::Confirmar() {
    if (!activa_) {
        throw ErroresMotor::Error(ErroresMotor::SinTransaccion);
    }
    base_.ConfirmarTransaccion();
    activa_ = false;
}

void Transaccion::Deshacer() noexcept {
    if (!activa_) {
        return;
    }
    activa_ = false;
    // Se deshace lo que esta unidad dejó abierto, también los niveles de adentro; también sin
    // conexión, que la profundidad vuelva a donde estaba y la próxima operación reconecte.
    while (base_.ProfundidadTransaccion() > profundidad_) {
        try {
            base_.DeshacerTransaccion();
        } catch (const ErrorBase&) {
            break;
        }
    }
}

// ---------------------------------------------------------------- Sentencia

Sentencia::Sentencia(CBaseDatos& base, const QString& sql) : base_(base) {
    if (base.EsServidor()) {
        try {
            base.reconectar();
            pg_ = std::make_unique<SentenciaPg>(base.NativoPg(), sql, base.Ruta());
        } catch (const ErrorBase& e) {
            base_.anotar(e);
            throw;
        }
        return;
    }
    sqlite3* db = base.Nativo();
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db, u.constData(), static_cast<int>(u.size()), &st_, nullptr) !=
        SQLITE_OK) {
        throw error();
    }
}

Sentencia::~Sentencia() {
    if (st_) {
        sqlite3_finalize(st_);
    }
}

void Sentencia::entero(int indice, qint64 valor) {
    if (pg_) {
        pg_->fijar(indice, QByteArray::number(valor));
        return;
    }
    sqlite3_bind_int64(st_, indice, valor);
}

void Sentencia::texto(int indice, QStringView valor) {
    if (pg_) {
        pg_->fijar(indice, valor.toUtf8());
        return;
    }
    static const char16_t vacio[] = u"";
    sqlite3_bind_text16(st_, indice, valor.isEmpty() ? vacio : valor.utf16(),
                        static_cast<int>(valor.size() * 2), SQLITE_STATIC);
}

void Sentencia::textoUtf8(int indice, QByteArrayView valor) {
    if (pg_) {
        pg_->fijar(indice, valor.toByteArray());
        return;
    }
    sqlite3_bind_text(st_, indice, valor.isEmpty() ? "" : valor.data(),
                      static_cast<int>(valor.size()), SQLITE_STATIC);
}

void Sentencia::valor(int indice, const QVariant& valor) {
    if (pg_) {
        switch (consulta::Clasificar(valor)) {
            case consulta::ClaseValor::Nulo:
                pg_->nulo(indice);
                return;
            case consulta::ClaseValor::Logico:
            case consulta::ClaseValor::Entero:
                pg_->fijar(indice, QByteArray::number(valor.toLongLong()));
                return;
            case consulta::ClaseValor::Real:
                pg_->fijar(indice, QByteArray::number(valor.toDouble(), 'g', 17));
                return;
            case consulta::ClaseValor::Fecha:
                pg_->fijar(indice, TextoFechaMotor(valor.toDateTime()).toUtf8());
                return;
            case consulta::ClaseValor::Texto:
                pg_->fijar(indice, valor.toString().toUtf8());
                return;
        }
    }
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
    sqlite3_bind_text(st_, indice, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

int Sentencia::valores(int desde, const QVariantList& valores) {
    for (const QVariant& v : valores) {
        valor(desde++, v);
    }
    return desde;
}

void Sentencia::ejecutar() {
    base_.exigirTransaccionViva();
    if (pg_) {
        try {
            pg_->ejecutar();
        } catch (const ErrorBase& e) {
            base_.anotar(e);
            throw;
        }
        afectadas_ = pg_->filasAfectadas();
        return;
    }
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const ErrorBase e = error();
        sqlite3_reset(st_);
        throw e;
    }
    afectadas_ = sqlite3_changes64(sqlite3_db_handle(st_));
    sqlite3_reset(st_);
}

qint64 Sentencia::filasAfectadas() const {
    return afectadas_;
}

bool Sentencia::paso() {
    base_.exigirTransaccionViva();
    if (pg_) {
        try {
            return pg_->paso();
        } catch (const ErrorBase& e) {
            base_.anotar(e);
            throw;
        }
    }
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

QVariant Sentencia::columna(int indice) const {
    if (pg_) {
        return pg_->columna(indice);
    }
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

QByteArrayView Sentencia::textoUtf8(int indice) const {
    if (pg_) {
        return pg_->textoUtf8(indice);
    }
    const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(st_, indice));
    return texto ? QByteArrayView(texto, sqlite3_column_bytes(st_, indice)) : QByteArrayView();
}

std::optional<qint64> Sentencia::enteroGuardado(int indice) const {
    if (pg_) {
        return pg_->enteroGuardado(indice);
    }
    if (sqlite3_column_type(st_, indice) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return sqlite3_column_int64(st_, indice);
}

int Sentencia::columnas() const {
    if (pg_) {
        return pg_->columnas();
    }
    return sqlite3_column_count(st_);
}

QString Sentencia::nombreColumna(int indice) const {
    if (pg_) {
        return consulta::NombreCampo(pg_->nombreColumna(indice));
    }
    return QString::fromUtf8(sqlite3_column_name(st_, indice));
}

QVector<qint64> Sentencia::columnaEnteros(int indice) {
    if (pg_) {
        base_.exigirTransaccionViva();
        try {
            return pg_->columnaEnteros(indice);
        } catch (const ErrorBase& e) {
            base_.anotar(e);
            throw;
        }
    }
    QVector<qint64> enteros;
    while (paso()) {
        enteros.append(enteroGuardado(indice).value_or(-1));
    }
    return enteros;
}

void Sentencia::reiniciar() {
    if (pg_) {
        pg_->reiniciar();
        return;
    }
    sqlite3_reset(st_);
}

ErrorBase Sentencia::error() const {
    sqlite3* db = base_.Nativo();
    const ErrorBase e = ErroresMotor::DeSqlite(sqlite3_extended_errcode(db),
                                               QString::fromUtf8(sqlite3_errmsg(db)), base_.Ruta());
    base_.anotar(e);
    return e;
}
