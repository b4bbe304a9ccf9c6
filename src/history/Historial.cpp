/*
 * Keeps the change history of parcels, lots and sheets in the local database, reads it back and
 * undoes saves from it. Writers insert a row in HistorialEventos and, for parcels, one row in
 * HistorialCambios per changed column with the value before and after. Recorrer is the reader on
 * which Consultar and EscribirCsv are built. Undoing goes in order: UltimoDeshacible picks the
 * event, TextoConfirmacion describes it, and Deshacer checks the parcel again, restores the values
 * and records an event pointing to the undone one. Columns are stored as positions in
 * ColumnasSeguidas, so writers and readers share that order.
 */
#include "history/Historial.h"

#include <QHash>

#include "data/Anotadores.h"
#include "data/Sesion.h"
#include "parcel/FilaParcela.h"
#include "services/CBaseDatos.h"
#include "services/SentenciaMotor.h"
#include "services/Transaccion.h"

namespace historial {

// Deshacer throws this as ReglaValidacion when par_Enviado is set on the row as it stands now, not
// as it stood when the undo was offered.
const QString kYaEnviada =
    QStringLiteral("La parcela ya fue enviada en una generación: no se puede deshacer su carga.");
const QString kCambiadaDespues = QStringLiteral(
    "La parcela cambió después de ese guardado (otra carga u otro programa): no se deshizo nada. "
    "Vea su historial con F8.");
const QString kNadaQueDeshacer =
    QStringLiteral("No hay ningún guardado suyo en este lote que se pueda deshacer.");

namespace {

// The kind is stored as its integer, so renumbering Tipo would change the meaning of rows already
// saved.
constexpr int kTipoDeshacer = static_cast<int>(Tipo::Deshacer);

// Las columnas de sí/no se muestran como tales.
bool esSiNo(const QString& columna) {
    static const QStringList siNo{QStringLiteral("par_EstBa"),   QStringLiteral("par_EstEd"),
                                  QStringLiteral("par_EstEC"),   QStringLiteral("par_Actividad"),
                                  QStringLiteral("par_Medio"),   QStringLiteral("par_NoUbicada"),
                                  QStringLiteral("par_Cargado"), QStringLiteral("par_Enviado")};
    return siNo.contains(columna);
}

// Null equals only null. Other values also match by text, so a number 5 read from one source and
// "5" from another do not count as a change.
bool mismoValor(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) {
        return a.isNull() == b.isNull();
    }
    return a == b || a.toString() == b.toString();
}

// El id del alta que la sentencia (un INSERT ... RETURNING id) acaba de hacer.
qint64 altaConId(Sentencia& alta) {
    // The step runs the insert and lands on the returned row. The id must be read before the
    // reset, and the reset leaves the statement ready for the next round of the loop in
    // AnotarColumna.
    alta.paso();
    const qint64 id = alta.columna(0).toLongLong();
    alta.reiniciar();
    return id;
}

// El operador se guarda una vez por nombre; los eventos llevan su número.
qint64 numeroOperador(CBaseDatos& base, const QString& nombre) {
    // Casi siempre ya está: se busca antes de intentar el alta.
    Sentencia id(base, QStringLiteral("SELECT id FROM HistorialOperadores WHERE nombre=?"));
    id.texto(1, nombre);
    if (id.paso()) {
        return id.columna(0).toLongLong();
    }
    // Reached only when the name has no row yet; the new id is returned just as a found one would
    // be.
    Sentencia alta(base, QStringLiteral("INSERT INTO HistorialOperadores (nombre) VALUES (?) "
                                        "RETURNING id"));
    alta.texto(1, nombre);
    return altaConId(alta);
}

qint64 milisegundos(const QDateTime& momento) {
    // Milliseconds since the epoch do not depend on the time zone, so instants sort and compare as
    // plain integers.
    return momento.toMSecsSinceEpoch();
}

// Valor de una columna como lo guarda el motor: los números enteros como enteros (ocupan menos),
// el resto como texto.
QVariant valorGuardado(const QVariant& v) {
    // A null stays null instead of turning into 0 or an empty text, because undoing must be able
    // to put the null back.
    if (v.isNull()) {
        return {};
    }
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return v.toLongLong();
        default:
            // Dates, decimals and texts pass through unchanged.
            return v;
    }
}

QString textoClave(const ClaveParcela& p) {
    return QStringLiteral("planilla %1, partido %2, partida %3, parcela %4")
        .arg(p.planilla)
        .arg(p.partido)
        .arg(p.partida)
        .arg(p.parcela);
}

}  // namespace

QString NombreTipo(Tipo tipo) {
    switch (tipo) {
        case Tipo::Captura:
            return QStringLiteral("Carga");
        case Tipo::NoUbicada:
            return QStringLiteral("No ubicada");
        case Tipo::Deshacer:
            return QStringLiteral("Deshacer");
        case Tipo::Importacion:
            return QStringLiteral("Importación");
        case Tipo::BorradoLote:
            return QStringLiteral("Borrado del lote");
        case Tipo::Generacion:
            return QStringLiteral("Generación");
        case Tipo::Verificacion:
            return QStringLiteral("Verificación");
        case Tipo::Unificacion:
            return QStringLiteral("Unificación");
        case Tipo::Planilla:
            return QStringLiteral("Planilla");
    }
    // Recorrer casts the stored integer to Tipo without checking it, so a number outside the known
    // kinds can get here; it is shown as the number itself.
    return QString::number(static_cast<int>(tipo));
}

// Kept by hand with the same nine kinds as NombreTipo. A new kind has to be added in both: here to
// be listed, there to be shown by name instead of by number.
QList<Tipo> Tipos() {
    return {Tipo::Captura,      Tipo::NoUbicada,   Tipo::Deshacer,
            Tipo::Verificacion, Tipo::Unificacion, Tipo::Importacion,
            Tipo::Generacion,   Tipo::BorradoLote, Tipo::Planilla};
}

QString NombreColumna(const QString& columna) {
    static const QHash<QString, QString> nombres{
        {QStringLiteral("par_Calle"), QStringLiteral("Calle")},
        {QStringLiteral("par_Nro"), QStringLiteral("Número")},
        {QStringLiteral("par_Medio"), QStringLiteral("Medio")},
        {QStringLiteral("par_Localidad"), QStringLiteral("Localidad")},
        {QStringLiteral("par_CodLoc"), QStringLiteral("Código de localidad")},
        {QStringLiteral("par_CodPo"), QStringLiteral("Código postal")},
        {QStringLiteral("par_EstBa"), QStringLiteral("Baldío")},
        {QStringLiteral("par_EstEd"), QStringLiteral("Edificado")},
        {QStringLiteral("par_EstEC"), QStringLiteral("En construcción")},
        {QStringLiteral("par_Actividad"), QStringLiteral("Actividad")},
        {QStringLiteral("par_NoUbicada"), QStringLiteral("No ubicada")},
        {QStringLiteral("par_Cargado"), QStringLiteral("Cargada")},
        {QStringLiteral("par_Fecha"), QStringLiteral("Fecha de carga")},
        {QStringLiteral("par_Nomen"), QStringLiteral("Nomenclatura")},
        {QStringLiteral("par_Enviado"), QStringLiteral("Enviada")},
        {QStringLiteral("par_FecEnvio"), QStringLiteral("Fecha de envío")}};
    // A column without an entry is shown under its own name, so adding a tracked column does not
    // break the display.
    return nombres.value(columna, columna);
}

// The braces fill the key by position: planilla, partido, partida, parcela. A value that cannot be
// read as a number becomes 0.
ClaveParcela ClaveDeFila(const QVariantMap& fila) {
    return {captura::ValorColumna(fila, QStringLiteral("par_Planilla")).toInt(),
            captura::ValorColumna(fila, QStringLiteral("par_Pdo")).toInt(),
            captura::ValorColumna(fila, QStringLiteral("par_Pda")).toInt(),
            captura::ValorColumna(fila, QStringLiteral("par_ParN")).toInt()};
}

// Compares two images of a parcel and writes one event with its changed columns. Returns the event
// id, or 0 when no tracked column differs, in which case nothing is written. It opens no
// transaction: the event and its changes are separate inserts, so the caller must wrap them, as
// Deshacer does.
qint64 AnotarParcela(Sesion& sesion, Tipo tipo, const QVariantMap& antes,
                     const QVariantMap& despues, qint64 referencia) {
    const QStringList& columnas = ColumnasSeguidas();
    QList<int> cambiadas;
    for (int i = 0; i < columnas.size(); ++i) {
        if (!mismoValor(captura::ValorColumna(antes, columnas[i]),
                        captura::ValorColumna(despues, columnas[i]))) {
            cambiadas << i;
        }
    }
    if (cambiadas.isEmpty()) {
        return 0;
    }
    CBaseDatos& base = sesion.conexionLocal;
    // With no later image, the key comes from the earlier one.
    const ClaveParcela clave = ClaveDeFila(despues.isEmpty() ? antes : despues);
    Sentencia evento(
        base,
        QStringLiteral("INSERT INTO HistorialEventos (entidad, lote, planilla, "
                       "partido, partida, parcela, operador, instante, tipo, "
                       "referencia, login, equipo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?) RETURNING id"));
    evento.entero(1, sesion.cuitActual.toLongLong());
    evento.entero(2, sesion.numeroActual);
    evento.entero(3, clave.planilla);
    evento.entero(4, clave.partido);
    evento.entero(5, clave.partida);
    evento.entero(6, clave.parcela);
    evento.entero(7, numeroOperador(base, sesion.operador));
    evento.entero(8, milisegundos(sesion.Instante()));
    evento.entero(9, static_cast<int>(tipo));
    // Reference 0 means none and is stored as null, so it never looks like a link to another
    // event.
    evento.valor(10, referencia ? QVariant(referencia) : QVariant());
    evento.texto(11, sesion.login.left(64));
    evento.texto(12, sesion.equipo.left(255));
    // The event goes first because its change rows need the id.
    const qint64 id = altaConId(evento);
    // Todas las columnas en una sola sentencia: en el servidor es un viaje y no uno por columna.
    const QStringList filas(cambiadas.size(), QStringLiteral("(?,?,?,?)"));
    Sentencia cambio(base, QStringLiteral("INSERT INTO HistorialCambios (evento, columna, antes, "
                                          "despues) VALUES ") +
                               filas.join(QLatin1Char(',')));
    // Parameters are numbered straight through the rows. With changes at positions 0 and 4, the
    // first row takes parameters 1 to 4 and the second 5 to 8, with column codes 1 and 5.
    int k = 1;
    for (int i : cambiadas) {
        cambio.entero(k++, id);
        // The stored code is the position in ColumnasSeguidas plus one, leaving 0 free to mean no
        // column. Reordering that list would make old rows name the wrong column; new columns
        // belong at its end.
        cambio.entero(k++, i + 1);
        cambio.valor(k++, valorGuardado(captura::ValorColumna(antes, columnas[i])));
        cambio.valor(k++, valorGuardado(captura::ValorColumna(despues, columnas[i])));
    }
    cambio.ejecutar();
    return id;
}

namespace {

// Un hecho sin parcela: del lote entero o, con planilla, de una de sus planillas.
qint64 anotarHecho(Sesion& sesion, qint64 cuit, qint32 lote, const QVariant& planilla, Tipo tipo,
                   qint64 cantidad, const QString& detalle, qint64 referencia) {
    CBaseDatos& base = sesion.conexionLocal;
    // Partido, partida and parcela are not given a value here. Recorrer relies on a null partida
    // to tell these events from those of a parcel.
    Sentencia evento(base, QStringLiteral("INSERT INTO HistorialEventos (entidad, lote, planilla, "
                                          "operador, instante, tipo, cantidad, detalle, "
                                          "referencia, login, equipo) VALUES "
                                          "(?,?,?,?,?,?,?,?,?,?,?) RETURNING id"));
    evento.entero(1, cuit);
    evento.entero(2, lote);
    // An invalid QVariant, as AnotarLote passes, leaves the sheet null; AnotarPlanilla passes the
    // number.
    evento.valor(3, planilla);
    evento.entero(4, numeroOperador(base, sesion.operador));
    evento.entero(5, milisegundos(sesion.Instante()));
    evento.entero(6, static_cast<int>(tipo));
    evento.entero(7, cantidad);
    evento.texto(8, detalle);
    evento.valor(9, referencia ? QVariant(referencia) : QVariant());
    evento.texto(10, sesion.login.left(64));
    evento.texto(11, sesion.equipo.left(255));
    return altaConId(evento);
}

}  // namespace

// Takes the entity and lot as arguments instead of from the session, so it can record a lot other
// than the current one.
qint64 AnotarLote(Sesion& sesion, qint64 cuit, qint32 lote, Tipo tipo, qint64 cantidad,
                  const QString& detalle, qint64 referencia) {
    return anotarHecho(sesion, cuit, lote, QVariant(), tipo, cantidad, detalle, referencia);
}

qint64 AnotarPlanilla(Sesion& sesion, qint64 cuit, qint32 lote, qint32 planilla,
                      const QString& detalle) {
    return anotarHecho(sesion, cuit, lote, planilla, Tipo::Planilla, 0, detalle, 0);
}

// Records the same column changing in many parcels, with one event and one change row for each
// entry of cambios. Unlike AnotarParcela it does not compare the values: the caller passes just
// the parcels that changed. It opens no transaction either.
void AnotarColumna(Sesion& sesion, Tipo tipo, const QString& columna,
                   const QList<CambioColumna>& cambios, qint64 referencia) {
    // A column outside the tracked list gives -1 and is left unrecorded, with no error.
    const qsizetype codigo = ColumnasSeguidas().indexOf(columna);
    if (codigo < 0 || cambios.isEmpty()) {
        return;
    }
    CBaseDatos& base = sesion.conexionLocal;
    // Operator and instant are taken once, so the whole batch carries the same ones and the
    // operator is not looked up per parcel.
    const qint64 operador = numeroOperador(base, sesion.operador);
    const qint64 instante = milisegundos(sesion.Instante());
    // Both statements are prepared once and bound again in each round, which saves preparing them
    // for each parcel.
    Sentencia evento(
        base,
        QStringLiteral("INSERT INTO HistorialEventos (entidad, lote, planilla, "
                       "partido, partida, parcela, operador, instante, tipo, "
                       "referencia, login, equipo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?) RETURNING id"));
    Sentencia cambio(base, QStringLiteral("INSERT INTO HistorialCambios (evento, columna, antes, "
                                          "despues) VALUES (?,?,?,?)"));
    for (const CambioColumna& c : cambios) {
        // A reference given for the parcel wins over the common one; if both are 0, null is
        // stored.
        const qint64 ref = c.referencia ? c.referencia : referencia;
        evento.entero(1, sesion.cuitActual.toLongLong());
        evento.entero(2, sesion.numeroActual);
        evento.entero(3, c.parcela.planilla);
        evento.entero(4, c.parcela.partido);
        evento.entero(5, c.parcela.partida);
        evento.entero(6, c.parcela.parcela);
        evento.entero(7, operador);
        evento.entero(8, instante);
        evento.entero(9, static_cast<int>(tipo));
        evento.valor(10, ref ? QVariant(ref) : QVariant());
        evento.texto(11, sesion.login.left(64));
        evento.texto(12, sesion.equipo.left(255));
        const qint64 id = altaConId(evento);
        cambio.entero(1, id);
        cambio.entero(2, codigo + 1);
        cambio.valor(3, valorGuardado(c.antes));
        cambio.valor(4, valorGuardado(c.despues));
        cambio.ejecutar();
    }
}

// Walks the history of a lot from newest to oldest and hands over one Fila per changed column, or
// a single one for an event without changes. Rows are passed as they are read, so a long history
// need not fit in memory; the callback returns false to stop.
void Recorrer(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro,
              const std::function<bool(const Fila&)>& fila) {
    // The condition and parametros grow together: each added question mark needs its value
    // appended at the same point, since binding goes by position.
    QString condicion = QStringLiteral("entidad=? AND lote=?");
    QVariantList parametros{cuit, lote};
    if (filtro.parcela) {
        condicion += QStringLiteral(" AND partida=? AND partido=? AND parcela=? AND planilla=?");
        parametros << filtro.parcela->partida << filtro.parcela->partido << filtro.parcela->parcela
                   << filtro.parcela->planilla;
    }
    if (!filtro.operador.isEmpty()) {
        // An unknown operator makes the subquery null, the comparison never holds and the result
        // is empty.
        condicion +=
            QStringLiteral(" AND operador=(SELECT id FROM HistorialOperadores WHERE nombre=?)");
        parametros << filtro.operador;
    }
    if (filtro.dia.isValid()) {
        // El día es el del reloj del equipo; el instante se guarda en UTC.
        const QDateTime desde(filtro.dia, QTime(0, 0));
        // The range is half open: midnight is included, the next midnight is not. At UTC-3, the
        // day 28/12/2000 runs from 03:00 UTC on the 28th up to 03:00 UTC on the 29th. Adding a
        // calendar day instead of 24 hours also suits days when the clock changes.
        condicion += QStringLiteral(" AND instante>=? AND instante<?");
        parametros << milisegundos(desde) << milisegundos(desde.addDays(1));
    }
    if (filtro.tipo != 0) {
        condicion += QStringLiteral(" AND tipo=?");
        parametros << filtro.tipo;
    }
    // Allows reading by pages: passing the lowest event id already received continues with the
    // older ones. Going by id, events added meanwhile do not shift the pages.
    if (filtro.antesDe > 0) {
        condicion += QStringLiteral(" AND id<?");
        parametros << filtro.antesDe;
    }
    const QString limite = filtro.limiteEventos > 0
                               ? QStringLiteral(" LIMIT %1").arg(filtro.limiteEventos)
                               : QString();
    // The limit sits in the inner query so that it counts events and not rows: an event with three
    // changes yields three rows but uses up one. Limiting after the join could cut an event in
    // half. The LEFT JOIN keeps events without changes, and the order is repeated outside because
    // a join does not promise to keep the inner one.
    Sentencia consulta(
        base, QStringLiteral("SELECT e.id, e.tipo, o.nombre, e.instante, e.planilla, e.partido, "
                             "e.partida, e.parcela, c.columna, c.antes, c.despues, e.cantidad, "
                             "e.detalle, e.login, e.equipo FROM (SELECT * FROM HistorialEventos "
                             "WHERE ") +
                  condicion + QStringLiteral(" ORDER BY id DESC") + limite +
                  QStringLiteral(") AS e JOIN HistorialOperadores AS o ON o.id=e.operador "
                                 "LEFT JOIN HistorialCambios AS c ON c.evento=e.id "
                                 "ORDER BY e.id DESC, c.columna"));
    consulta.valores(1, parametros);
    const QStringList& columnas = ColumnasSeguidas();
    while (consulta.paso()) {
        Fila f;
        f.evento = consulta.columna(0).toLongLong();
        f.tipo = static_cast<Tipo>(consulta.columna(1).toInt());
        f.operador = consulta.columna(2).toString();
        f.instante = QDateTime::fromMSecsSinceEpoch(consulta.columna(3).toLongLong(), Qt::UTC);
        // Partida decides, not planilla, since a sheet event carries a planilla without belonging
        // to a parcel.
        f.deParcela = !consulta.columna(6).isNull();
        f.parcela = {consulta.columna(4).toInt(), consulta.columna(5).toInt(),
                     consulta.columna(6).toInt(), consulta.columna(7).toInt()};
        const int codigo = consulta.columna(8).toInt();
        // An event without changes brings a null code, read as 0, and f.columna keeps its default.
        // A code beyond the list is treated the same way instead of indexing out of range.
        if (codigo >= 1 && codigo <= columnas.size()) {
            f.columna = columnas[codigo - 1];
        }
        f.antes = consulta.columna(9);
        f.despues = consulta.columna(10);
        f.cantidad = consulta.columna(11).toLongLong();
        f.detalle = consulta.columna(12).toString();
        f.login = consulta.columna(13).toString();
        // The login is worth showing only when it differs from the operator, so an empty one here
        // means both are the same.
        if (f.login == f.operador) {
            f.login.clear();
        }
        f.equipo = consulta.columna(14).toString();
        if (!fila(f)) {
            break;
        }
    }
}

// Gathers the whole result in memory; without limiteEventos that is the full history matching the
// filter.
QList<Fila> Consultar(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro) {
    QList<Fila> filas;
    Recorrer(base, cuit, lote, filtro, [&](const Fila& f) {
        filas << f;
        return true;
    });
    return filas;
}

QStringList Operadores(CBaseDatos& base, qint64 cuit, qint32 lote) {
    // Pocos operadores: se pregunta por cada uno si tiene algo en el lote (un índice lo dice).
    QStringList nombres;
    Sentencia consulta(base,
                       QStringLiteral("SELECT o.nombre FROM HistorialOperadores AS o WHERE EXISTS "
                                      "(SELECT 1 FROM HistorialEventos WHERE operador=o.id AND "
                                      "entidad=? AND lote=?) ORDER BY o.nombre"));
    consulta.entero(1, cuit);
    consulta.entero(2, lote);
    while (consulta.paso()) {
        nombres << consulta.columna(0).toString();
    }
    return nombres;
}

// Turns a stored value into what the operator reads. Null gives an empty text, yes/no columns give
// Sí or No, and dates lose their time when it is exactly midnight.
QString TextoValor(const QString& columna, const QVariant& v) {
    if (v.isNull()) {
        return {};
    }
    if (esSiNo(columna)) {
        return v.toInt() != 0 ? QStringLiteral("Sí") : QStringLiteral("No");
    }
    // Las fechas como se leen: la de carga no tiene hora y no se le muestra "00:00:00".
    if (columna == QLatin1String("par_Fecha") || columna == QLatin1String("par_FecEnvio")) {
        // The value may arrive as a date or as the text the engine stores. If neither gives a
        // valid date, control falls to the last line and the raw text is shown.
        const QDateTime momento =
            v.typeId() == QMetaType::QDateTime ? v.toDateTime() : FechaDeTextoMotor(v.toString());
        if (momento.isValid()) {
            return momento.toString(momento.time() == QTime(0, 0)
                                        ? QStringLiteral("dd/MM/yyyy")
                                        : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    }
    return v.toString();
}

// Finds the newest save by the session's operator in the current lot that no undo points to yet,
// with the values to restore. Returns nullopt if there is none. It only reads, so the parcel may
// change before Deshacer runs, which is why that one checks again.
std::optional<Deshacible> UltimoDeshacible(Sesion& sesion) {
    CBaseDatos& base = sesion.conexionLocal;
    const QVariant operador = base.Escalar(
        QStringLiteral("SELECT id FROM HistorialOperadores WHERE nombre=?"), {sesion.operador});
    // An operator without a row has never recorded an event, so there is nothing to look for.
    if (operador.isNull()) {
        return std::nullopt;
    }
    // Repeated undos step backwards. With saves 10 and 12, undoing 12 writes event 13 with
    // reference 12; the next search skips 12 and finds 10. The literals 1, 2 and 3 are stored Tipo
    // values and must keep in step with the enum.
    Sentencia ultimo(
        base, QStringLiteral("SELECT e.id, e.tipo, e.planilla, e.partido, e.partida, e.parcela, "
                             "e.instante FROM HistorialEventos AS e WHERE e.operador=? AND "
                             "e.entidad=? AND e.lote=? AND e.tipo IN (1,2) AND NOT EXISTS "
                             "(SELECT 1 FROM HistorialEventos AS d WHERE d.referencia=e.id AND "
                             "d.tipo=3) ORDER BY e.id DESC LIMIT 1"));
    ultimo.entero(1, operador.toLongLong());
    ultimo.entero(2, sesion.cuitActual.toLongLong());
    ultimo.entero(3, sesion.numeroActual);
    if (!ultimo.paso()) {
        return std::nullopt;
    }
    Deshacible d;
    d.evento = ultimo.columna(0).toLongLong();
    d.tipo = static_cast<Tipo>(ultimo.columna(1).toInt());
    d.parcela = {ultimo.columna(2).toInt(), ultimo.columna(3).toInt(), ultimo.columna(4).toInt(),
                 ultimo.columna(5).toInt()};
    d.instante = QDateTime::fromMSecsSinceEpoch(ultimo.columna(6).toLongLong(), Qt::UTC);
    Sentencia cambios(base, QStringLiteral("SELECT columna, antes, despues FROM HistorialCambios "
                                           "WHERE evento=? ORDER BY columna"));
    cambios.entero(1, d.evento);
    const QStringList& columnas = ColumnasSeguidas();
    while (cambios.paso()) {
        const int codigo = cambios.columna(0).toInt();
        // A code outside the tracked list has no column name to write to, so it is left out of all
        // three lists.
        if (codigo < 1 || codigo > columnas.size()) {
            continue;
        }
        // The three lists run in parallel: the same index gives the column, the value to put back
        // and the value that save left behind.
        d.columnas << columnas[codigo - 1];
        d.restaurar << cambios.columna(1);
        d.actuales << cambios.columna(2);
    }
    return d;
}

QString TextoConfirmacion(const Deshacible& d) {
    QStringList lineas;
    // The instant is kept in UTC and converted here to the clock of the machine.
    lineas << QStringLiteral("¿Deshacer %1 de la parcela (%2) del %3?")
                  .arg(d.tipo == Tipo::NoUbicada ? QStringLiteral("la marca de no ubicada")
                                                 : QStringLiteral("el último guardado"),
                       textoClave(d.parcela),
                       d.instante.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    lineas << QStringLiteral("Vuelven estos valores:");
    for (int i = 0; i < d.columnas.size(); ++i) {
        // Passing the three texts in a single arg call replaces them in one pass, so a value that
        // itself contains "%2" is not taken for a placeholder.
        lineas << QStringLiteral("  %1: \"%2\" (ahora \"%3\")")
                      .arg(NombreColumna(d.columnas[i]), TextoValor(d.columnas[i], d.restaurar[i]),
                           TextoValor(d.columnas[i], d.actuales[i]));
    }
    return lineas.join(u'\n');
}

// Puts back the values of one save and returns the rowid of the parcel. Throws ErrorBase if the
// parcel is gone, was sent or no longer holds what that save left. Checks, update and history
// share one transaction, confirmed only at the end.
qint64 Deshacer(Sesion& sesion, const Deshacible& d) {
    CBaseDatos& base = sesion.conexionLocal;
    Transaccion transaccion(base);
    // This order serves twice: it matches the conditions in donde and the first six columns of the
    // marker insert further down.
    const QVariantList clave{sesion.cuitActual.toLongLong(),
                             sesion.numeroActual,
                             d.parcela.planilla,
                             d.parcela.partido,
                             d.parcela.partida,
                             d.parcela.parcela};
    const QString donde = QStringLiteral(
        " WHERE cuit=? AND numero=? AND par_Planilla=? AND par_Pdo=? AND par_Pda=? AND "
        "par_ParN=?");
    const qint64 id =
        base.Escalar(QStringLiteral("SELECT rowid FROM Parcelas") + donde, clave, 0).toLongLong();
    // The default of 0 stands for no row found, for example when the lot was deleted after the
    // undo was offered.
    if (id == 0) {
        throw ErrorBase(ErroresMotor::CambioAjeno, captura::kParcelaCambiada);
    }
    // Read inside the transaction, so the checks below see the current row and not the one shown
    // in the confirmation.
    const QVariantMap antes = captura::LeerParcela(sesion, id);
    if (captura::ValorColumna(antes, QStringLiteral("par_Enviado")).toInt() != 0) {
        throw ErrorBase(ErroresMotor::ReglaValidacion, kYaEnviada);
    }
    // Sólo se deshace lo que sigue como lo dejó ese cambio: lo de otro no se pisa.
    for (int i = 0; i < d.columnas.size(); ++i) {
        // The current value goes through valorGuardado to be compared in the form in which the
        // history keeps it. If the save changed 10 to 12, a row that now holds 12 goes back to 10,
        // while one that holds 15 stops the whole undo.
        if (!mismoValor(valorGuardado(captura::ValorColumna(antes, d.columnas[i])),
                        d.actuales[i])) {
            throw ErrorBase(ErroresMotor::CambioAjeno, kCambiadaDespues);
        }
    }
    // Los nombres de columna salen de la lista fija, nunca de la base ni del operador.
    QStringList asignaciones;
    QVariantList parametros;
    const QStringList& seguidas = ColumnasSeguidas();
    for (int i = 0; i < d.columnas.size(); ++i) {
        const qsizetype k = seguidas.indexOf(d.columnas[i]);
        if (k < 0) {
            continue;
        }
        asignaciones << seguidas[k] + QStringLiteral("=?");
        parametros << d.restaurar[i];
    }
    // Without columns there is no valid UPDATE to build. The key is appended after the restored
    // values because WHERE follows SET.
    if (!asignaciones.isEmpty()) {
        parametros << clave;
        base.Ejecutar(QStringLiteral("UPDATE Parcelas SET ") +
                          asignaciones.join(QStringLiteral(", ")) + donde,
                      parametros);
    }
    // The row is read again so that the history records what it really holds after the update.
    const QVariantMap despues = captura::LeerParcela(sesion, id);
    // The reference to d.evento is what keeps UltimoDeshacible from offering the same save again.
    const qint64 evento = AnotarParcela(sesion, Tipo::Deshacer, antes, despues, d.evento);
    if (evento == 0) {
        // Nada volvió (el cambio no tenía columnas): igual queda dicho que se deshizo.
        Sentencia marca(base,
                        QStringLiteral("INSERT INTO HistorialEventos (entidad, lote, planilla, "
                                       "partido, partida, parcela, operador, instante, tipo, "
                                       "referencia, login, equipo) VALUES "
                                       "(?,?,?,?,?,?,?,?,?,?,?,?)"));
        // Fills parameters 1 to 6; the numbered ones continue from 7.
        marca.valores(1, clave);
        marca.entero(7, numeroOperador(base, sesion.operador));
        marca.entero(8, milisegundos(sesion.Instante()));
        marca.entero(9, kTipoDeshacer);
        marca.entero(10, d.evento);
        marca.texto(11, sesion.login.left(64));
        marca.texto(12, sesion.equipo.left(255));
        marca.ejecutar();
    }
    transaccion.Confirmar();
    return id;
}

// Quotes a field only if it holds a comma, a quote or a line break, doubling the inner quotes: a
// "b", c becomes "a ""b"", c".
QString CampoCsv(const QString& texto) {
    if (texto.contains(u',') || texto.contains(u'"') || texto.contains(u'\n') ||
        texto.contains(u'\r')) {
        return u'"' + QString(texto).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return texto;
}

// Delivers the header and then one line per row of Recorrer, without a line ending, which is left
// to escribir. An event with three changes takes three lines that repeat its data. Header and
// campos must keep the same fifteen columns in the same order.
void EscribirCsv(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro,
                 const std::function<void(const QString& linea)>& escribir) {
    escribir(
        QStringLiteral("evento,instante_utc,operador,tipo,planilla,partido,partida,parcela,"
                       "columna,antes,despues,cantidad,detalle,login,equipo"));
    Recorrer(base, cuit, lote, filtro, [&](const Fila& f) {
        // Leaves the cell empty when the event has no parcel; otherwise the 0 that a null key
        // turns into would look like real data.
        const auto n = [&](qint32 v) { return f.deParcela ? QString::number(v) : QString(); };
        // The quantity is written for lot and sheet events even when it is 0, but for a parcel
        // only when it is not. The login comes empty when it equals the operator, because Recorrer
        // clears it.
        QStringList campos{
            QString::number(f.evento),
            f.instante.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")), f.operador,
            NombreTipo(f.tipo),
            // Un paso de una planilla la nombra sin ser de una parcela.
            f.tipo == Tipo::Planilla ? QString::number(f.parcela.planilla) : n(f.parcela.planilla),
            n(f.parcela.partido), n(f.parcela.partida), n(f.parcela.parcela), f.columna,
            f.antes.isNull() ? QString() : f.antes.toString(),
            f.despues.isNull() ? QString() : f.despues.toString(),
            f.cantidad != 0 || !f.deParcela ? QString::number(f.cantidad) : QString(), f.detalle,
            f.login, f.equipo};
        // Each field is escaped before joining, so commas inside texts do not shift the columns.
        for (QString& c : campos) {
            c = CampoCsv(c);
        }
        escribir(campos.join(u','));
        return true;
    });
}

namespace {

// Connects the notices of the data layer with this history. It has no state and opens no
// transaction: its rows are confirmed or lost with the operation that calls it.
class Anotador final : public AnotadorCambios {
  public:
    void ParcelaGuardada(Sesion& sesion, const QVariantMap& antes,
                         const QVariantMap& despues) override {
        AnotarParcela(sesion, Tipo::Captura, antes, despues);
    }
    void ParcelaNoUbicada(Sesion& sesion, qint64, const QVariantMap& antes,
                          const QVariantMap& despues) override {
        AnotarParcela(sesion, Tipo::NoUbicada, antes, despues);
    }
    // BorrarPorCuitNumero calls this after deleting and before confirming, with the parcel count
    // taken beforehand, so the deletion and its record go together.
    void LoteBorrado(Sesion& sesion, qint64 cuit, qint32 numero, qint64 parcelas) override {
        AnotarLote(sesion, cuit, numero, Tipo::BorradoLote, parcelas, QString());
    }
};

}  // namespace

// A single instance, built on the first call and alive until the program ends, so the reference
// can be kept.
AnotadorCambios& AnotadorHistorial() {
    static Anotador anotador;
    return anotador;
}

}  // namespace historial
