/*
 * Builds the planillas of a lote by joining two sources: counts grouped from the rows of Parcelas,
 * and what people decided, kept in PlanillaEstado. Listar and Leer both go through armar, which
 * counts first, lays the stored row on top and then has EstadoVisible work out the state from the
 * two. Cambiar is the writing path: within one transaction it takes the lote, rereads each
 * planilla, asks Rechazo whether the step fits, writes the row and adds a history event. Because
 * existence comes from Parcelas, a planilla with no row in PlanillaEstado is still listed, and a
 * stored row without parcels is not.
 */
#include "sheets/Planillas.h"

#include <QHash>
#include <algorithm>

#include "data/CandadoLote.h"
#include "data/Sesion.h"
#include "history/Historial.h"
#include "services/CBaseDatos.h"
#include "services/ErroresMotor.h"
#include "services/SentenciaMotor.h"
#include "services/Transaccion.h"

namespace planillas {

namespace {

// Both limits are measured in Rechazo on the trimmed text: 64 characters of persona pass and 65
// are turned down.
constexpr int kLargoPersona = 64;
constexpr int kLargoNota = 255;

struct Nombre {
    Estado estado;
    const char* texto;
};
// These texts are both what is shown and what is stored in PlanillaEstado.estado. The queries in
// PlanillasCarga.cpp compare against 'devuelta' and 'aprobada' literally, so changing a text here
// means changing those and dealing with the rows already stored. The order is the one Estados()
// hands out.
constexpr Nombre kNombres[] = {{Estado::SinAsignar, "sin asignar"}, {Estado::Asignada, "asignada"},
                               {Estado::EnCarga, "en carga"},       {Estado::Cargada, "cargada"},
                               {Estado::Aprobada, "aprobada"},      {Estado::Devuelta, "devuelta"}};

// La hora guardada es la del reloj del puesto y se muestra tal cual: leerla sin zona horaria
// evita consultar la zona del sistema por cada fila.
QDateTime fechaGuardada(const QVariant& v) {
    // Cuts by fixed positions: from "2024-05-03 14:07:09", left(10) is the date, position 10 is
    // the separator, whatever it is, and mid(11, 8) is the time. Anything after the nineteenth
    // character, such as fractions, is ignored.
    const QString t = v.toString();
    // An empty or short text gives an invalid QDateTime, which is why the CSV and the window ask
    // isValid() before formatting it.
    if (t.size() < 19) {
        return {};
    }
    return QDateTime(QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")),
                     QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss")), Qt::UTC);
}

// Lo que decidió una persona sobre la planilla, tal como está en PlanillaEstado.
struct Guardado {
    // Kept as text, not as Estado: EstadoVisible does the translation and treats an unknown text
    // like a missing row.
    QString estado;
    QString persona;
    QString nota;
    QString quien;
    QDateTime cambio;
};

// Lo guardado de las planillas del lote (o de una, si planilla no es 0).
QHash<qint32, Guardado> leerGuardado(CBaseDatos& base, qint64 cuit, qint32 lote, qint32 planilla) {
    // The extra condition and its third parameter depend on the same test of planilla, so the
    // number of marks and the number of bound values stay equal.
    Sentencia s(base, QStringLiteral("SELECT planilla, estado, persona, nota, cambio, quien FROM "
                                     "PlanillaEstado WHERE cuit=? AND numero=?") +
                          (planilla ? QStringLiteral(" AND planilla=?") : QString()));
    s.entero(1, cuit);
    s.entero(2, lote);
    if (planilla) {
        s.entero(3, planilla);
    }
    QHash<qint32, Guardado> filas;
    while (s.paso()) {
        // The columns are read by position: quien is column 5 and cambio column 4, so the last two
        // fields are filled in the opposite order to the SELECT.
        filas.insert(
            static_cast<qint32>(s.columna(0).toLongLong()),
            Guardado{s.columna(1).toString(), s.columna(2).toString(), s.columna(3).toString(),
                     s.columna(5).toString(), fechaGuardada(s.columna(4))});
    }
    return filas;
}

// Las cuentas por planilla, en orden: tres lecturas de índices (la clave principal, las sin
// cargar y las no ubicadas), sin recorrer las filas de Parcelas ni pasar por QVariant.
QList<Planilla> contar(CBaseDatos& base, qint64 cuit, qint32 lote, qint32 planilla) {
    // The same suffix is added to all three queries, and preparar binds the third value under the
    // same condition.
    const QString una = planilla ? QStringLiteral(" AND par_Planilla=?") : QString();
    auto preparar = [&](Sentencia& s) {
        s.entero(1, cuit);
        s.entero(2, lote);
        if (planilla) {
            s.entero(3, planilla);
        }
    };
    // A stored value that yields no integer counts as 0.
    auto entero = [](const Sentencia& s, int i) { return s.enteroGuardado(i).value_or(0); };
    QList<Planilla> orden;
    // Holds positions in orden rather than pointers, since appending to the list can move its
    // elements.
    QHash<qint32, qsizetype> posicion;
    {
        Sentencia s(base, QStringLiteral("SELECT par_Planilla, par_Pdo, count(*) FROM Parcelas "
                                         "WHERE cuit=? AND numero=?") +
                              una +
                              QStringLiteral(" GROUP BY par_Planilla, par_Pdo ORDER BY "
                                             "par_Planilla, par_Pdo"));
        preparar(s);
        while (s.paso()) {
            const auto n = static_cast<qint32>(entero(s, 0));
            // The rows come sorted by planilla, so a change of number opens a new entry. For
            // example, the rows (1, 5, 10), (1, 7, 4), (2, 5, 6) give planilla 1 with partidos 5
            // and 7 and 14 parcels, then planilla 2 with 6. Without the ORDER BY a planilla could
            // be opened twice.
            if (orden.isEmpty() || orden.constLast().numero != n) {
                posicion.insert(n, orden.size());
                orden.append(Planilla{});
                orden.last().numero = n;
            }
            orden.last().partidos << static_cast<qint32>(entero(s, 1));
            orden.last().parcelas += entero(s, 2);
        }
    }
    // Runs one grouped count and leaves it in the field that cuenta points to. It assigns instead
    // of adding because the grouping gives one row per planilla; planillas with no matching
    // parcels keep the initial 0.
    auto sumar = [&](const QString& condicion, qint64 Planilla::*cuenta) {
        Sentencia s(base, QStringLiteral("SELECT par_Planilla, count(*) FROM Parcelas WHERE "
                                         "cuit=? AND numero=? AND ") +
                              condicion + una + QStringLiteral(" GROUP BY par_Planilla"));
        preparar(s);
        while (s.paso()) {
            const auto it = posicion.constFind(static_cast<qint32>(entero(s, 0)));
            // A planilla that the first query did not return has no entry to fill and is skipped.
            if (it != posicion.constEnd()) {
                orden[*it].*cuenta = entero(s, 1);
            }
        }
    };
    // Las condiciones son las de los índices parciales, escritas igual. Hasta el final,
    // "cargadas" tiene las sin cargar.
    sumar(QStringLiteral("par_Cargado=False"), &Planilla::cargadas);
    sumar(QStringLiteral("par_NoUbicada=True"), &Planilla::noUbicadas);
    for (Planilla& p : orden) {
        // With 10 parcels, 3 not loaded and 2 not located, cargadas goes from 3 to 5, and
        // pendientes() then gives 10 - 5 - 2 = 3 again. The subtraction relies on the two counts
        // not sharing parcels.
        p.cargadas = p.parcelas - p.cargadas - p.noUbicadas;
    }
    return orden;
}

// A planilla of 0 means the whole lote, for the counts and for the stored rows alike.
QList<Planilla> armar(CBaseDatos& base, qint64 cuit, qint32 lote, qint32 planilla) {
    QList<Planilla> filas = contar(base, cuit, lote, planilla);
    const QHash<qint32, Guardado> guardado = leerGuardado(base, cuit, lote, planilla);
    for (Planilla& p : filas) {
        const auto g = guardado.constFind(p.numero);
        if (g != guardado.constEnd()) {
            p.persona = g->persona;
            p.nota = g->nota;
            p.quien = g->quien;
            p.cambio = g->cambio;
        }
        // Runs after the stored persona has been copied, because EstadoVisible uses it to tell
        // "asignada" from "sin asignar". The last argument equals cargadas plus noUbicadas: a
        // parcel that was not located counts as done.
        p.estado = EstadoVisible(g != guardado.constEnd() ? g->estado : QString(), p.persona,
                                 p.parcelas, p.parcelas - p.pendientes());
    }
    return filas;
}

// Text of the history event, for example "de «cargada» a «devuelta»; nota: falta el piso". An
// assignment that leaves the state alone reads like "en carga; a operador".
QString detallePaso(Estado antes, Estado despues, Paso paso, const QString& persona,
                    const QString& nota) {
    // Reasignar no cambia el estado: se anota sólo a quién.
    QString d =
        antes == despues
            ? NombreEstado(antes)
            : QStringLiteral("de «%1» a «%2»").arg(NombreEstado(antes), NombreEstado(despues));
    if (paso == Paso::Asignar) {
        d += QStringLiteral("; a %1").arg(persona);
    } else if (paso == Paso::Devolver) {
        d += QStringLiteral("; nota: %1").arg(nota);
    }
    return d;
}

}  // namespace

QString NombreEstado(Estado estado) {
    for (const Nombre& n : kNombres) {
        if (n.estado == estado) {
            return QString::fromUtf8(n.texto);
        }
    }
    return {};
}

QList<Estado> Estados() {
    QList<Estado> l;
    for (const Nombre& n : kNombres) {
        l << n.estado;
    }
    return l;
}

// Accepts spaces around the name and either case, so " Aprobada " is Aprobada. An empty text
// matches no name and gives nullopt.
std::optional<Estado> EstadoDeNombre(const QString& nombre) {
    for (const Nombre& n : kNombres) {
        if (nombre.trimmed().compare(QString::fromUtf8(n.texto), Qt::CaseInsensitive) == 0) {
            return n.estado;
        }
    }
    return std::nullopt;
}

// Only two stored states carry weight here, Devuelta and Aprobada. With any other text, or none,
// the result comes from the parcels and the persona, so a stored "asignada" with 4 of 10 parcels
// done shows as "en carga".
Estado EstadoVisible(const QString& guardado, const QString& persona, qint64 parcelas,
                     qint64 hechas) {
    const std::optional<Estado> g = EstadoDeNombre(guardado);
    // Without the first test, a planilla with no parcels would count as complete, since 0 >= 0.
    const bool completa = parcelas > 0 && hechas >= parcelas;
    // Devuelta goes first and ignores progress: it holds even with every parcel done, until a save
    // or another step changes the stored state.
    if (g == Estado::Devuelta) {
        return Estado::Devuelta;
    }
    if (g == Estado::Aprobada) {
        // An approval shows only while the planilla is complete: 10 of 10 is "aprobada", 9 of 10
        // is "en carga". The stored text is not touched, so completing it again brings the
        // approval back.
        return completa ? Estado::Aprobada : Estado::EnCarga;
    }
    if (hechas <= 0) {
        return persona.isEmpty() ? Estado::SinAsignar : Estado::Asignada;
    }
    return completa ? Estado::Cargada : Estado::EnCarga;
}

QString Planilla::textoPartidos() const {
    QStringList l;
    for (qint32 p : partidos) {
        l << QString::number(p);
    }
    return l.join(QStringLiteral(" "));
}

// The filter is applied after reading, since the visible state is computed and not a column that
// SQL could compare. Persona must match exactly, including case.
QList<Planilla> Listar(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro) {
    QList<Planilla> filas = armar(base, cuit, lote, 0);
    if (filtro.estado || !filtro.persona.isEmpty()) {
        filas.removeIf([&](const Planilla& p) {
            return (filtro.estado && p.estado != *filtro.estado) ||
                   (!filtro.persona.isEmpty() && p.persona != filtro.persona);
        });
    }
    return filas;
}

// Uses the same path as Listar for a single number, so both give the same state; nullopt means
// that the lote has no parcels in that planilla.
std::optional<Planilla> Leer(CBaseDatos& base, qint64 cuit, qint32 lote, qint32 planilla) {
    const QList<Planilla> l = armar(base, cuit, lote, planilla);
    if (l.isEmpty()) {
        return std::nullopt;
    }
    return l.first();
}

QStringList Personas(CBaseDatos& base, qint64 cuit, qint32 lote) {
    Sentencia s(base, QStringLiteral("SELECT DISTINCT persona FROM PlanillaEstado WHERE cuit=? "
                                     "AND numero=? AND persona<>'' ORDER BY persona"));
    s.entero(1, cuit);
    s.entero(2, lote);
    QStringList l;
    while (s.paso()) {
        l << s.columna(0).toString();
    }
    return l;
}

// Judges the visible state in the Planilla it receives, so the answer is as fresh as that reading;
// Cambiar rereads inside its transaction for that reason. Persona matters only to Asignar and nota
// only to Devolver.
QString Rechazo(const Planilla& p, Paso paso, const QString& persona, const QString& nota) {
    const QString n = QString::number(p.numero);
    const QString estado = NombreEstado(p.estado);
    switch (paso) {
        case Paso::Asignar:
            if (persona.trimmed().isEmpty()) {
                return QStringLiteral("Escriba a quién se asigna la planilla.");
            }
            if (persona.trimmed().size() > kLargoPersona) {
                return QStringLiteral(
                           "El nombre de quien recibe la planilla tiene más de %1 "
                           "caracteres.")
                    .arg(kLargoPersona);
            }
            // Looks at the visible state: a planilla stored as approved but no longer complete
            // shows "en carga" and can be assigned.
            if (p.estado == Estado::Aprobada) {
                return QStringLiteral(
                           "La planilla %1 está aprobada: no se asigna; si hay que "
                           "corregirla, devuélvala con una nota.")
                    .arg(n);
            }
            return {};
        case Paso::Aprobar:
            if (p.estado == Estado::Cargada) {
                return {};
            }
            if (p.estado == Estado::Aprobada) {
                return QStringLiteral("La planilla %1 ya está aprobada.").arg(n);
            }
            // Comes after the two states that settle the matter, so that the message can say how
            // many parcels are left.
            if (p.pendientes() > 0) {
                return QStringLiteral(
                           "La planilla %1 no está completa: le faltan %2 parcelas "
                           "por cargar.")
                    .arg(n)
                    .arg(p.pendientes());
            }
            // For a planilla built by armar, what gets here is a returned one with nothing
            // pending: it needs a save in the loading screen before it can be approved.
            return QStringLiteral(
                       "La planilla %1 está %2: se aprueba cuando vuelva a estar "
                       "cargada.")
                .arg(n, estado);
        case Paso::Devolver:
            if (nota.trimmed().isEmpty()) {
                return QStringLiteral("Escriba la nota que dice qué corregir en la planilla.");
            }
            if (nota.trimmed().size() > kLargoNota) {
                return QStringLiteral("La nota tiene más de %1 caracteres.").arg(kLargoNota);
            }
            // The visible state decides, so a planilla with parcels still pending cannot be
            // returned, even if its stored text says approved.
            if (p.estado != Estado::Cargada && p.estado != Estado::Aprobada) {
                return QStringLiteral(
                           "La planilla %1 está %2: sólo se devuelve una planilla "
                           "cargada o aprobada.")
                    .arg(n, estado);
            }
            return {};
    }
    return {};
}

// Each number goes through reading, Rechazo, writing and the event before the next one starts. An
// exception at any point skips Confirmar, so the planillas already written in this call are not
// kept either.
void Cambiar(Sesion& sesion, qint64 cuit, qint32 lote, const QList<qint32>& numeros, Paso paso,
             const QString& persona, const QString& nota) {
    if (numeros.isEmpty()) {
        throw ErrorBase(ErroresMotor::ReglaValidacion,
                        QStringLiteral("Elija al menos una planilla."));
    }
    CBaseDatos& base = sesion.conexionLocal;
    Transaccion transaccion(base);
    // Una generación del lote en curso no ve cambiar la aprobación a mitad de camino.
    TomarLote(base, cuit, lote, UsoLote::Compartido);
    const QString quien = persona.trimmed();
    const QString texto = nota.trimmed();
    // Taken once, so all the planillas of the call carry the same time.
    const QString ahora = TextoFechaMotor(sesion.Ahora());
    // This UPDATE and the INSERT below list their eight parameters in the same order, which lets
    // one block bind either of them. A change in one order must be made in the other.
    Sentencia cambiar(base, QStringLiteral("UPDATE PlanillaEstado SET estado=?, persona=?, "
                                           "nota=?, cambio=?, quien=? WHERE cuit=? AND "
                                           "numero=? AND planilla=?"));
    Sentencia agregar(base, QStringLiteral("INSERT INTO PlanillaEstado (estado, persona, nota, "
                                           "cambio, quien, cuit, numero, planilla) VALUES "
                                           "(?,?,?,?,?,?,?,?)"));
    QList<qint32> hechas;
    for (qint32 numero : numeros) {
        // A repeated number must not be processed twice: approving 5 and 5 would find it already
        // approved the second time, and that rejection would undo the whole call.
        if (hechas.contains(numero)) {
            continue;
        }
        hechas << numero;
        const std::optional<Planilla> p = Leer(base, cuit, lote, numero);
        if (!p) {
            throw ErrorBase(
                ErroresMotor::SinRegistroActivo,
                QStringLiteral("El lote %1 no tiene la planilla %2.").arg(lote).arg(numero));
        }
        const QString rechazo = Rechazo(*p, paso, quien, texto);
        if (!rechazo.isEmpty()) {
            throw ErrorBase(ErroresMotor::ReglaValidacion, rechazo);
        }
        Estado despues = p->estado;
        QString guardado;
        // Persona and nota start from what is stored, so each step replaces only what belongs to
        // it. Returning a planilla keeps its persona, which is how the loading screen finds whom
        // to send it back to.
        QString aQuien = p->persona;
        QString laNota = p->nota;
        switch (paso) {
            case Paso::Asignar:
                aQuien = quien;
                // Reassigning a returned planilla keeps it returned, with its note, so the new
                // persona still sees what to correct.
                guardado = p->estado == Estado::Devuelta ? QStringLiteral("devuelta")
                                                         : QStringLiteral("asignada");
                // What is stored and what is shown can differ: with "asignada" stored and 4 of 10
                // parcels done, the event must say "en carga".
                despues =
                    EstadoVisible(guardado, aQuien, p->parcelas, p->parcelas - p->pendientes());
                break;
            case Paso::Aprobar:
                guardado = NombreEstado(Estado::Aprobada);
                despues = Estado::Aprobada;
                // Approval closes the correction, so the note goes; otherwise it would reappear in
                // the loading screen after a later save.
                laNota.clear();
                break;
            case Paso::Devolver:
                guardado = NombreEstado(Estado::Devuelta);
                despues = Estado::Devuelta;
                laNota = texto;
                break;
        }
        // Tries the UPDATE first and moves on to the INSERT only if no single row was changed,
        // that is, on the first step of a planilla that had no row yet.
        for (Sentencia* s : {&cambiar, &agregar}) {
            s->texto(1, guardado);
            s->texto(2, aQuien);
            s->texto(3, laNota);
            s->texto(4, ahora);
            s->texto(5, sesion.operador);
            s->entero(6, cuit);
            s->entero(7, lote);
            s->entero(8, numero);
            s->ejecutar();
            if (s->filasAfectadas() == 1) {
                break;
            }
        }
        historial::AnotarPlanilla(sesion, cuit, lote, numero,
                                  detallePaso(p->estado, despues, paso, quien, texto));
    }
    transaccion.Confirmar();
}

// Calls escribir once for the heading and once per planilla, with no line ending added. The fields
// must follow the order of the heading, since nothing else ties them together.
void EscribirCsv(CBaseDatos& base, qint64 cuit, qint32 lote,
                 const std::function<void(const QString& linea)>& escribir) {
    escribir(QStringLiteral(
        "planilla,partidos,parcelas,cargadas,no_ubicadas,estado,persona,ultimo_cambio,nota"));
    for (const Planilla& p : Listar(base, cuit, lote)) {
        QStringList campos{QString::number(p.numero),
                           p.textoPartidos(),
                           QString::number(p.parcelas),
                           QString::number(p.cargadas),
                           QString::number(p.noUbicadas),
                           NombreEstado(p.estado),
                           p.persona,
                           p.cambio.isValid()
                               ? p.cambio.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : QString(),
                           p.nota};
        // Every field goes through CampoCsv before joining, so that a comma in a note is not taken
        // as a column break.
        for (QString& c : campos) {
            c = historial::CampoCsv(c);
        }
        escribir(campos.join(u','));
    }
}

}  // namespace planillas
