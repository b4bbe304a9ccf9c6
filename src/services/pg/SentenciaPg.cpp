/*
 * Runs SQL on a libpq connection and hands back its rows. The constructor translates the text and
 * prepares it, or takes a name already prepared on that connection; values are then bound by
 * position, and either ejecutar runs the statement at once or repeated calls to paso fetch rows
 * that the column readers look at. Two maps keyed by connection are shared by all instances under
 * one mutex: the prepared names, and the statement whose results are still arriving. Before a
 * statement sends its query, it ends the other reader and empties the connection.
 */
#include "services/pg/SentenciaPg.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <charconv>

#include "services/ConsultaInterna.h"
#include "services/ErroresMotor.h"
#include "services/pg/DialectoPg.h"

namespace {

// Process-wide, so names do not repeat across connections. Relaxed order is enough because only
// the uniqueness of the number matters.
QAtomicInt contadorSentencias;

// Lo preparado en cada conexión, por el texto con que la pidió la aplicación.
struct Preparada {
    QByteArray nombre;
    int cantidad = 0;
};

QHash<PGconn*, QHash<QString, Preparada>>& preparadas() {
    static QHash<PGconn*, QHash<QString, Preparada>> p;
    return p;
}

// Guards both maps. It is not recursive, so release it before calling anything that reaches
// soltarConexion, which locks it again.
QMutex& candadoPreparadas() {
    static QMutex candado;
    return candado;
}

// La sentencia que está leyendo de a una fila en cada conexión: libpq no admite otra consulta
// hasta que termine.
QHash<PGconn*, SentenciaPg*>& lectoras() {
    static QHash<PGconn*, SentenciaPg*> l;
    return l;
}

// Tipos de columna del servidor (pg_type.oid) que la aplicación lee como número.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// Includes kBool, whose text is t or f rather than digits; callers that parse digits must deal
// with that type first.
bool esEntero(Oid tipo) {
    return tipo == kInt8 || tipo == kInt2 || tipo == kInt4 || tipo == kBool;
}

}  // namespace

// Ends in one of three states: a cached name is reused, the text is kept in sql_ to be sent as it
// is, or a new name is prepared. Parameters start as null, so one that is not bound is sent as
// NULL.
SentenciaPg::SentenciaPg(PGconn* conexion, const QString& sql, QString destino)
    : conexion_(conexion), destino_(std::move(destino)) {
    {
        QMutexLocker bloqueo(&candadoPreparadas());
        const auto lista = preparadas().constFind(conexion_);
        if (lista != preparadas().cend()) {
            const auto p = lista->constFind(sql);
            if (p != lista->cend()) {
                nombre_ = p->nombre;
                valores_.resize(static_cast<size_t>(p->cantidad));
                nulos_.assign(static_cast<size_t>(p->cantidad), 1);
                // guardada_ keeps the destructor from deallocating a name that other instances may
                // also be using.
                preparada_ = guardada_ = true;
                return;
            }
        }
    }
    int cantidad = 0;
    // With two ? markers the text carries $1 and $2 and cantidad is 2, which sizes both value
    // vectors.
    const QString texto = dialecto::MarcadoresNumerados(dialecto::Postgres(sql), &cantidad);
    valores_.resize(static_cast<size_t>(cantidad));
    nulos_.assign(static_cast<size_t>(cantidad), 1);
    // PREPARE sólo admite consultas y cambios de filas; lo demás corre tal cual.
    static const QRegularExpression preparable(
        QStringLiteral("^\\s*(select|insert|update|delete|with|values)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (!preparable.match(texto).hasMatch()) {
        // A SAVEPOINT, for example, ends here with preparada_ false and later goes through PQexec,
        // which carries no parameters.
        sql_ = texto.toUtf8();
        return;
    }
    nombre_ = "calix_s" + QByteArray::number(contadorSentencias.fetchAndAddRelaxed(1));
    PGresult* r =
        PQprepare(conexion_, nombre_.constData(), texto.toUtf8().constData(), cantidad, nullptr);
    const bool bien = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    // The error is built before PQclear because its message is read from the result.
    const ErrorBase e = bien ? ErrorBase(0, QString()) : error(r);
    PQclear(r);
    if (!bien) {
        throw e;
    }
    preparada_ = true;
    QMutexLocker bloqueo(&candadoPreparadas());
    auto& lista = preparadas()[conexion_];
    // Once the connection's list is full, the statement still works, but guardada_ stays false and
    // the destructor releases it.
    if (lista.size() < consulta::kTopePreparadas) {
        lista.insert(sql, {nombre_, cantidad});
        guardada_ = true;
    }
}

void SentenciaPg::Olvidar(PGconn* conexion, bool liberar) {
    QHash<QString, Preparada> lista;
    {
        QMutexLocker bloqueo(&candadoPreparadas());
        // The entries leave the map under the lock, and the DEALLOCATE round trips run after it is
        // released.
        lista = preparadas().take(conexion);
    }
    // Outside an idle, healthy connection only the map is emptied. Names left on the server do not
    // clash with later ones, since the counter moves on.
    if (!liberar || !conexion || PQstatus(conexion) != CONNECTION_OK ||
        PQtransactionStatus(conexion) != PQTRANS_IDLE) {
        return;
    }
    for (const Preparada& p : std::as_const(lista)) {
        PQclear(PQexec(conexion, ("DEALLOCATE " + p.nombre).constData()));
    }
}

SentenciaPg::~SentenciaPg() {
    descartarResto();
    PQclear(descripcion_);
    // Fuera de una transacción fallida se libera en el servidor; si no, vive hasta el cierre.
    if (preparada_ && !guardada_ && PQstatus(conexion_) == CONNECTION_OK &&
        PQtransactionStatus(conexion_) != PQTRANS_INERROR) {
        PQclear(PQexec(conexion_, ("DEALLOCATE " + nombre_).constData()));
    }
}

void SentenciaPg::fijar(int indice, QByteArray valor) {
    // Index 1 maps to slot 0. Index 0 gives -1, which turns into a huge size_t and fails the range
    // check, so out-of-range positions are ignored.
    const size_t i = static_cast<size_t>(indice - 1);
    if (i < valores_.size()) {
        valores_[i] = std::move(valor);
        nulos_[i] = 0;
    }
}

void SentenciaPg::nulo(int indice) {
    const size_t i = static_cast<size_t>(indice - 1);
    if (i < valores_.size()) {
        // The old bytes stay in valores_; the flag alone makes the parameter travel as NULL.
        nulos_[i] = 1;
    }
}

// Without a result there is no SQLSTATE, so the code goes empty and the message comes from the
// connection.
ErrorBase SentenciaPg::error(const PGresult* resultado) const {
    const char* estado = resultado ? PQresultErrorField(resultado, PG_DIAG_SQLSTATE) : nullptr;
    const char* texto = resultado ? PQresultErrorMessage(resultado) : PQerrorMessage(conexion_);
    return ErroresMotor::DePostgres(QString::fromLatin1(estado ? estado : ""),
                                    QString::fromUtf8(texto ? texto : ""), destino_);
}

// Otra sentencia que todavía leía en la conexión termina su lectura (como haría libpq con una
// consulta sincrónica): su fila actual sigue valiendo, pero ya no da más filas.
void SentenciaPg::tomarConexion() {
    SentenciaPg* otra = nullptr;
    {
        // The lock covers just the lookup: cortar ends in soltarConexion, which takes the same
        // mutex.
        QMutexLocker bloqueo(&candadoPreparadas());
        otra = lectoras().value(conexion_);
    }
    if (otra && otra != this) {
        otra->cortar();
    }
    // libpq accepts a new command only after PQgetResult has returned null.
    while (PGresult* r = PQgetResult(conexion_)) {
        PQclear(r);
    }
}

// Leaves fila_ alone, so the current row can still be read. The next paso throws until ejecutar or
// reiniciar clears cortada_.
void SentenciaPg::cortar() {
    while (PGresult* r = PQgetResult(conexion_)) {
        PQclear(r);
    }
    soltarConexion();
    cortada_ = true;
}

void SentenciaPg::soltarConexion() {
    enCurso_ = false;
    QMutexLocker bloqueo(&candadoPreparadas());
    const auto it = lectoras().constFind(conexion_);
    // Erases the entry only if it is this statement's own; another reader may have registered
    // since.
    if (it != lectoras().cend() && it.value() == this) {
        lectoras().erase(it);
    }
}

void SentenciaPg::entero(int indice, qint64 valor) {
    fijar(indice, QByteArray::number(valor));
}

void SentenciaPg::texto(int indice, QStringView valor) {
    fijar(indice, valor.toUtf8());
}

void SentenciaPg::textoUtf8(int indice, QByteArrayView valor) {
    fijar(indice, valor.toByteArray());
}

void SentenciaPg::valor(int indice, const QVariant& valor) {
    switch (consulta::Clasificar(valor)) {
        case consulta::ClaseValor::Nulo:
            nulo(indice);
            return;
        case consulta::ClaseValor::Logico:
        case consulta::ClaseValor::Entero:
            fijar(indice, QByteArray::number(valor.toLongLong()));
            return;
        case consulta::ClaseValor::Real:
            // Seventeen significant digits let a double survive the trip through text: 0.1 travels
            // as 0.10000000000000001.
            fijar(indice, QByteArray::number(valor.toDouble(), 'g', 17));
            return;
        case consulta::ClaseValor::Fecha:
            fijar(indice, TextoFechaMotor(valor.toDateTime()).toUtf8());
            return;
        case consulta::ClaseValor::Texto:
            fijar(indice, valor.toString().toUtf8());
            return;
    }
}

qint64 SentenciaPg::ejecutar() {
    descartarResto();
    cortada_ = false;
    tomarConexion();
    std::vector<const char*> punteros(valores_.size());
    for (size_t i = 0; i < valores_.size(); ++i) {
        // A null pointer means NULL to libpq. An empty QByteArray still gives a valid pointer to a
        // terminator, so empty text stays distinct from NULL.
        punteros[i] = nulos_[i] ? nullptr : valores_[i].constData();
    }
    PGresult* r = preparada_ ? PQexecPrepared(conexion_, nombre_.constData(),
                                              static_cast<int>(punteros.size()), punteros.data(),
                                              nullptr, nullptr, 0)
                             : PQexec(conexion_, sql_.constData());
    const ExecStatusType estado = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (estado != PGRES_COMMAND_OK && estado != PGRES_TUPLES_OK) {
        const ErrorBase e = error(r);
        PQclear(r);
        throw e;
    }
    // For commands without a row count PQcmdTuples gives an empty string, which converts to 0.
    afectadas_ = QByteArray(PQcmdTuples(r)).toLongLong();
    PQclear(r);
    return afectadas_;
}

// The first call sends the query and later ones fetch from it. When the rows run out enCurso_
// becomes false, so one more call would send the query again with the same values.
bool SentenciaPg::paso() {
    if (cortada_) {
        throw ErroresMotor::Error(
            ErroresMotor::Generico,
            QStringLiteral("Otra sentencia cortó la lectura de esta en la misma conexión."));
    }
    if (!enCurso_) {
        tomarConexion();
        std::vector<const char*> punteros(valores_.size());
        for (size_t i = 0; i < valores_.size(); ++i) {
            punteros[i] = nulos_[i] ? nullptr : valores_[i].constData();
        }
        const int enviada = preparada_ ? PQsendQueryPrepared(conexion_, nombre_.constData(),
                                                             static_cast<int>(punteros.size()),
                                                             punteros.data(), nullptr, nullptr, 0)
                                       : PQsendQuery(conexion_, sql_.constData());
        if (!enviada) {
            throw error(nullptr);
        }
        if (!entera_) {
            // Has to come right after sending and before the first PQgetResult, or libpq gathers
            // the whole result.
            PQsetSingleRowMode(conexion_);
        }
        enCurso_ = true;
        QMutexLocker bloqueo(&candadoPreparadas());
        lectoras().insert(conexion_, this);
    } else if (entera_ && fila_ && n_ + 1 < PQntuples(fila_)) {
        ++n_;
        return true;
    }
    PQclear(fila_);
    n_ = 0;
    fila_ = PQgetResult(conexion_);
    // Each row arrives as its own one-row result, so n_ stays 0. A query with two rows gives two
    // of these and then an empty PGRES_TUPLES_OK: true, true, false.
    if (fila_ && PQresultStatus(fila_) == PGRES_SINGLE_TUPLE) {
        return true;
    }
    if (entera_ && fila_ && PQresultStatus(fila_) == PGRES_TUPLES_OK && PQntuples(fila_) > 0) {
        afectadas_ = PQntuples(fila_);
        return true;
    }
    if (entera_ && !fila_) {
        // Las filas del resultado entero ya se leyeron.
        soltarConexion();
        return false;
    }
    if (fila_ &&
        (PQresultStatus(fila_) == PGRES_TUPLES_OK || PQresultStatus(fila_) == PGRES_COMMAND_OK)) {
        // El último resultado (sin filas) trae la descripción y la cuenta de filas.
        afectadas_ = QByteArray(PQcmdTuples(fila_)).toLongLong();
        if (!descripcion_) {
            // Ownership passes to descripcion_; clearing fila_ keeps descartarResto from freeing
            // it.
            descripcion_ = fila_;
            fila_ = nullptr;
        }
        descartarResto();
        return false;
    }
    // Copied out first, because descartarResto frees the result that holds the message.
    const ErrorBase e = error(fila_);
    descartarResto();
    throw e;
}

QVector<qint64> SentenciaPg::columnaEnteros(int indice) {
    descartarResto();
    // Must be set before paso, which reads it to skip single-row mode. Every way out sets it back
    // to false, so later reads go row by row.
    entera_ = true;
    QVector<qint64> enteros;
    bool hay = false;
    try {
        hay = paso();
    } catch (const ErrorBase&) {
        entera_ = false;
        throw;
    }
    if (!hay) {
        entera_ = false;
        return enteros;
    }
    const int filas = PQntuples(fila_);
    const Oid tipo = PQftype(fila_, indice);
    const bool entero = esEntero(tipo) && tipo != kBool;
    enteros.reserve(filas);
    for (int i = 0; i < filas; ++i) {
        // NULL, booleans and columns that are not integers yield -1, so each row keeps its place:
        // 7, NULL, 9 becomes 7, -1, 9.
        qint64 n = -1;
        if (entero && !PQgetisnull(fila_, i, indice)) {
            const char* v = PQgetvalue(fila_, i, indice);
            std::from_chars(v, v + PQgetlength(fila_, i, indice), n);
        }
        enteros.append(n);
    }
    descartarResto();
    entera_ = false;
    return enteros;
}

// Frees the current row, which ends any view taken from it, and then empties the connection if
// this statement was still reading.
void SentenciaPg::descartarResto() {
    PQclear(fila_);
    fila_ = nullptr;
    n_ = 0;
    if (!enCurso_) {
        return;
    }
    // Una consulta a medias se lee hasta el final: cancelarla dejaría la transacción en falla.
    while (PGresult* r = PQgetResult(conexion_)) {
        PQclear(r);
    }
    soltarConexion();
}

void SentenciaPg::reiniciar() {
    descartarResto();
    cortada_ = false;
}

QVariant SentenciaPg::columna(int indice) const {
    if (!fila_ || PQgetisnull(fila_, n_, indice)) {
        return QVariant();
    }
    const char* v = PQgetvalue(fila_, n_, indice);
    const Oid tipo = PQftype(fila_, indice);
    // Tested before esEntero, which also accepts booleans but would lead to parsing t as digits.
    if (tipo == kBool) {
        return QVariant(qint64(v[0] == 't' ? 1 : 0));
    }
    if (esEntero(tipo)) {
        return QVariant(QByteArray(v).toLongLong());
    }
    if (tipo == kFloat4 || tipo == kFloat8 || tipo == kNumeric) {
        return QVariant(QByteArray(v).toDouble());
    }
    return QVariant(QString::fromUtf8(v, PQgetlength(fila_, n_, indice)));
}

// The view points into fila_ and lasts until the next paso, ejecutar, reiniciar or destruction.
// NULL gives a null view; empty text gives a non-null one of length 0.
QByteArrayView SentenciaPg::textoUtf8(int indice) const {
    if (!fila_ || PQgetisnull(fila_, n_, indice)) {
        return QByteArrayView();
    }
    return QByteArrayView(PQgetvalue(fila_, n_, indice), PQgetlength(fila_, n_, indice));
}

std::optional<qint64> SentenciaPg::enteroGuardado(int indice) const {
    if (!fila_ || PQgetisnull(fila_, n_, indice) || !esEntero(PQftype(fila_, indice)) ||
        PQftype(fila_, indice) == kBool) {
        return std::nullopt;
    }
    // Sin copiar el texto: es la lectura de cada entero de un recorrido.
    const char* v = PQgetvalue(fila_, n_, indice);
    qint64 n = 0;
    std::from_chars(v, v + PQgetlength(fila_, n_, indice), n);
    return n;
}

// Prefers the current row, then the saved description, and asks the server only when neither
// exists, so columns can be known before the first paso. A statement that was not prepared and has
// no result reports 0 columns.
const PGresult* SentenciaPg::descripcion() const {
    if (fila_) {
        return fila_;
    }
    if (!descripcion_ && preparada_) {
        descripcion_ = PQdescribePrepared(conexion_, nombre_.constData());
    }
    return descripcion_;
}

int SentenciaPg::columnas() const {
    const PGresult* d = descripcion();
    return d ? PQnfields(d) : 0;
}

QString SentenciaPg::nombreColumna(int indice) const {
    const PGresult* d = descripcion();
    return consulta::NombreCampo(d ? QString::fromUtf8(PQfname(d, indice)) : QString());
}
