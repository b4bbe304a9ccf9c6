/*
 * Builds rows in COPY text format in memory and streams them to PostgreSQL over the libpq
 * connection of a CBaseDatos. The constructor starts the copy, the field calls append to bloque_,
 * and finFila closes a row and sends the block once it has reached kBloque. Terminar has to follow
 * the last finFila, because it sends the rest and collects the server's verdict; destroying the
 * object before that cancels the copy.
 */
#include "services/CopiaServidor.h"

#include <libpq-fe.h>

#include <charconv>

#include "services/CBaseDatos.h"
#include "services/ErroresMotor.h"

namespace {

constexpr qsizetype kBloque = 1 << 20;

ErrorBase errorDe(CBaseDatos& base, const PGresult* r) {
    const char* estado = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const char* texto = r ? PQresultErrorMessage(r) : PQerrorMessage(base.NativoPg());
    return ErroresMotor::DePostgres(QString::fromLatin1(estado ? estado : ""),
                                    QString::fromUtf8(texto ? texto : ""), base.Ruta());
}

}  // namespace

CopiaServidor::CopiaServidor(CBaseDatos& base, const QString& sql) : base_(base) {
    PGconn* c = base_.NativoPg();
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const bool bien = r && PQresultStatus(r) == PGRES_COPY_IN;
    // The error copies its texts out of r, so it is built before PQclear frees them; the one with
    // number 0 is a filler that is never thrown.
    const ErrorBase e = bien ? ErrorBase(0, QString()) : errorDe(base_, r);
    PQclear(r);
    if (!bien) {
        throw e;
    }
    abierta_ = true;
    bloque_.reserve(kBloque + 4096);
}

CopiaServidor::~CopiaServidor() {
    if (abierta_) {
        // Una copia que no terminó se cancela: el servidor no guarda ninguna de sus filas.
        PGconn* c = base_.NativoPg();
        // A non-null message makes the server fail the COPY, which also aborts an open
        // transaction, so the caller must roll back.
        PQputCopyEnd(c, "cancelada");
        while (PGresult* r = PQgetResult(c)) {
            PQclear(r);
        }
    }
}

void CopiaServidor::separar() {
    if (!primera_) {
        bloque_ += '\t';
    }
    primera_ = false;
}

void CopiaServidor::entero(qint64 valor) {
    separar();
    // The longest qint64 takes 20 characters with its sign; to_chars writes no terminator, so the
    // length comes from the pointer it returns.
    char cifras[24];
    const char* fin = std::to_chars(cifras, cifras + sizeof cifras, valor).ptr;
    bloque_.append(cifras, fin - cifras);
}

void CopiaServidor::texto(QStringView valor) {
    textoUtf8(valor.toUtf8());
}

void CopiaServidor::textoUtf8(QByteArrayView u) {
    separar();
    Escapar(bloque_, u);
}

void CopiaServidor::Escapar(QByteArray& destino, QByteArrayView texto) {
    // Casi ningún texto tiene algo que escapar: va entero.
    bool simple = true;
    for (const char ch : texto) {
        simple = simple && ch != '\\' && ch != '\t' && ch != '\n' && ch != '\r';
    }
    if (simple) {
        destino.append(texto);
        return;
    }
    for (const char ch : texto) {
        switch (ch) {
            case '\\':
                destino += "\\\\";
                break;
            case '\t':
                destino += "\\t";
                break;
            case '\n':
                destino += "\\n";
                break;
            case '\r':
                destino += "\\r";
                break;
            default:
                destino += ch;
        }
    }
}

void CopiaServidor::nulo() {
    separar();
    // Goes in unescaped: a text that happens to be \N leaves Escapar as \\N, so the server can
    // tell it from a null.
    bloque_ += "\\N";
}

void CopiaServidor::finFila() {
    bloque_ += '\n';
    primera_ = true;
    if (bloque_.size() >= kBloque) {
        enviar();
    }
}

void CopiaServidor::enviar() {
    if (bloque_.isEmpty()) {
        return;
    }
    if (PQputCopyData(base_.NativoPg(), bloque_.constData(), static_cast<int>(bloque_.size())) !=
        1) {
        abierta_ = false;
        // Without a PGresult the SQLSTATE is empty, which DePostgres turns into SinConexion.
        throw errorDe(base_, nullptr);
    }
    bloque_.clear();
}

qint64 CopiaServidor::Terminar() {
    enviar();
    PGconn* c = base_.NativoPg();
    abierta_ = false;
    if (PQputCopyEnd(c, nullptr) != 1) {
        throw errorDe(base_, nullptr);
    }
    PGresult* r = PQgetResult(c);
    const bool bien = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    const ErrorBase e = bien ? ErrorBase(0, QString()) : errorDe(base_, r);
    const qint64 filas = bien ? QByteArray(PQcmdTuples(r)).toLongLong() : 0;
    if (!bien && r) {
        // El contexto dice "COPY tabla, line N": la fila que falló.
        const QByteArray contexto(PQresultErrorField(r, PG_DIAG_CONTEXT));
        const qsizetype i = contexto.indexOf(", line ");
        if (i >= 0) {
            filaFallida_ = contexto.mid(i + 7).split(':').value(0).toLongLong();
        }
    }
    PQclear(r);
    // libpq takes no new command until PQgetResult has returned null, so this runs before the
    // throw too.
    while (PGresult* resto = PQgetResult(c)) {
        PQclear(resto);
    }
    if (!bien) {
        throw e;
    }
    return filas;
}
