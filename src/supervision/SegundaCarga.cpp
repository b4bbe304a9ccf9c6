/*
 * Runs the second-entry check of a lot's parcels: draws a random sample per operator, judges blind
 * retyping against the stored address, and records corrections and error counts. CrearMuestra
 * stores the drawn parcels as pending rows, and ParcelasPorVerificar later hands them out by rowid
 * to someone other than their operator. For one parcel, the row goes through ValoresDeFila into a
 * VerificacionParcela, Comparar is repeated until Terminada, and RegistrarVerificacion then writes
 * the outcome. The ParcelaVerificada table links these steps: a row with verificada=0 is waiting
 * and one with verificada=1 is done. AvisoAntesDeGenerar reads the accumulated result to warn when
 * the configured limits are not met.
 */
#include "supervision/SegundaCarga.h"

#include <QRandomGenerator64>
#include <QSettings>
#include <algorithm>
#include <cmath>

#include "data/Sesion.h"
#include "history/Historial.h"
#include "parcel/CapturaParcela.h"
#include "services/CBaseDatos.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"
#include "supervision/Trabajo.h"

namespace supervision {

// With "12" stored, typing "21" gives OtraVez. A second "21" then gives ErrorOperador, a "12"
// gives ErrorVerificador, and a "31" gives OtraVez again with "31" as the value to match next.
// Equality is exact, so both texts must already be in the form Normalizar produces.
Veredicto CompararCampo(const QString& guardado, const QString& tecleado,
                        std::optional<QString>& anterior) {
    if (!anterior) {
        if (tecleado == guardado) {
            return Veredicto::Coincide;
        }
        // Only a value that differs from the stored one is ever kept here, so the two equality
        // tests further down cannot both hold as long as the caller passes the same stored value
        // each time.
        anterior = tecleado;
        return Veredicto::OtraVez;
    }
    if (tecleado == *anterior) {
        return Veredicto::ErrorOperador;
    }
    if (tecleado == guardado) {
        return Veredicto::ErrorVerificador;
    }
    anterior = tecleado;
    return Veredicto::OtraVez;
}

// The index is not checked: campo must be a CampoVerificado value, 0 to 6, and the table must keep
// the order of that enum.
QString NombreCampo(int campo) {
    static const char* const nombres[] = {"Calle",     "Número", "y 1/2",    "Cód.Postal",
                                          "Localidad", "Estado", "Actividad"};
    return QString::fromUtf8(nombres[campo]);
}

// Both sides of a comparison go through this, so differences in spacing, case or leading zeros do
// not count as errors: "007" becomes "7" and "  san   juan " becomes "SAN JUAN". A number field
// that does not parse, such as "12a", is kept as trimmed text and so differs from any stored
// number.
QString Normalizar(int campo, const QString& valor) {
    switch (campo) {
        case Numero:
        case CodigoPostal: {
            bool ok = false;
            const qint64 n = valor.trimmed().toLongLong(&ok);
            // Vacío y cero son lo mismo: el motor guarda 0 en un número sin cargar.
            return ok ? QString::number(n)
                      : (valor.trimmed().isEmpty() ? QStringLiteral("0") : valor.trimmed());
        }
        default:
            return valor.simplified().toUpper();
    }
}

namespace {

// A null or missing column converts to 0 and therefore reads as "N".
QString marca(const QVariant& v) {
    return v.toInt() != 0 ? QStringLiteral("S") : QStringLiteral("N");
}

// QVariantMap looks keys up by exact case, so the row is scanned to accept column names in any
// case. An absent column yields an invalid QVariant, which the callers turn into empty text or 0.
QVariant columna(const QVariantMap& fila, const QString& nombre) {
    for (auto it = fila.cbegin(); it != fila.cend(); ++it) {
        if (it.key().compare(nombre, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return {};
}

}  // namespace

ValoresVerificados ValoresDeFila(const QVariantMap& fila) {
    ValoresVerificados v;
    v[Calle] = Normalizar(Calle, columna(fila, QStringLiteral("par_Calle")).toString());
    v[Numero] = Normalizar(Numero, columna(fila, QStringLiteral("par_Nro")).toString());
    v[Medio] = marca(columna(fila, QStringLiteral("par_Medio")));
    v[CodigoPostal] =
        Normalizar(CodigoPostal, columna(fila, QStringLiteral("par_CodPo")).toString());
    v[Localidad] = Normalizar(Localidad, columna(fila, QStringLiteral("par_Localidad")).toString());
    // The flags are tested in a fixed order, so if several were set the first one wins. With none
    // set the state stays empty, which matches an empty typed value.
    if (columna(fila, QStringLiteral("par_EstBa")).toInt() != 0) {
        v[Estado] = QStringLiteral("B");
    } else if (columna(fila, QStringLiteral("par_EstEd")).toInt() != 0) {
        v[Estado] = QStringLiteral("E");
    } else if (columna(fila, QStringLiteral("par_EstEC")).toInt() != 0) {
        v[Estado] = QStringLiteral("C");
    }
    v[Actividad] = marca(columna(fila, QStringLiteral("par_Actividad")));
    return v;
}

// The stored values are not normalized here, unlike the typed ones in Comparar, so they must come
// in the form ValoresDeFila returns.
VerificacionParcela::VerificacionParcela(const ValoresVerificados& guardados)
    : guardados_(guardados) {}

// Meant to be called once per round of typing: each round works only on fields still open, and the
// returned indexes are the ones to ask for in the next round. Every array is indexed by the same
// CampoVerificado value.
QList<int> VerificacionParcela::Comparar(const ValoresVerificados& tecleados) {
    QList<int> otraVez;
    for (int c = 0; c < kCamposVerificados; ++c) {
        // A settled field ignores whatever is typed for it later, so its error is counted once and
        // its replacement cannot change.
        if (resuelto_[c]) {
            continue;
        }
        const QString tecleado = Normalizar(c, tecleados[c]);
        switch (CompararCampo(guardados_[c], tecleado, anterior_[c])) {
            case Veredicto::Coincide:
                resuelto_[c] = true;
                break;
            case Veredicto::OtraVez:
                otraVez << c;
                break;
            case Veredicto::ErrorOperador:
                resuelto_[c] = true;
                // The normalized text is what gets kept, so a corrected street or locality reaches
                // the database in upper case with single spaces.
                reemplazos_[c] = tecleado;
                ++erroresOperador_;
                break;
            case Veredicto::ErrorVerificador:
                resuelto_[c] = true;
                // The stored value stands, so no replacement is noted; only the verifier's count
                // goes up.
                ++erroresVerificador_;
                break;
        }
    }
    return otraVez;
}

bool VerificacionParcela::Terminada() const {
    return std::all_of(resuelto_.begin(), resuelto_.end(), [](bool r) { return r; });
}

// Works on its own copy of the list, which it reorders freely. The percentage must lie between 0
// and 100, since a larger one would ask for more parcels than a group has; CrearMuestra checks
// this before calling.
QList<ParcelaCandidata> SortearMuestra(QList<ParcelaCandidata> candidatas, int porcentaje,
                                       quint64 semilla) {
    // El orden de entrada no cuenta: se ordenan por operador y clave antes de sortear.
    std::sort(candidatas.begin(), candidatas.end(), [](const auto& a, const auto& b) {
        // Sorting by operator first also places each operator's parcels next to each other, which
        // the grouping loop below relies on.
        return std::tie(a.operador, a.clave) < std::tie(b.operador, b.clave);
    });
    // One generator serves all groups in turn, so adding or removing candidates of one operator
    // can also change the draw for the operators that follow.
    QRandomGenerator64 azar(semilla);
    QList<ParcelaCandidata> muestra;
    qsizetype desde = 0;
    while (desde < candidatas.size()) {
        qsizetype hasta = desde;
        while (hasta < candidatas.size() &&
               candidatas[hasta].operador == candidatas[desde].operador) {
            ++hasta;
        }
        const qsizetype total = hasta - desde;
        // Rounding up gives every operator with candidates at least one parcel for any percentage
        // above zero: 10 % of 3 is 0.3 and becomes 1, and 10 % of 12 is 1.2 and becomes 2.
        const auto cuantas =
            static_cast<qsizetype>(std::ceil(static_cast<double>(total) * porcentaje / 100.0));
        // Fisher-Yates parcial: sólo las primeras que se eligen.
        for (qsizetype i = 0; i < cuantas; ++i) {
            // bounded(n) returns 0 to n-1, so j falls between i and total-1. The swap moves the
            // pick out of the remaining range, so no parcel is drawn twice.
            const auto j =
                i + static_cast<qsizetype>(azar.bounded(static_cast<quint64>(total - i)));
            std::swap(candidatas[desde + i], candidatas[desde + j]);
            muestra << candidatas[desde + i];
        }
        desde = hasta;
    }
    return muestra;
}

// The left join keeps parcels that have no CargaParcela row, giving them an empty operator. Any
// ParcelaVerificada row excludes a parcel, whether it is pending or finished, so successive
// samples do not overlap.
QList<ParcelaCandidata> CandidatasVerificacion(Sesion& sesion, qint32 numero) {
    Sentencia consulta(
        sesion.conexionLocal,
        QStringLiteral(
            "SELECT p.rowid, ifnull(c.operador, ''), p.par_Planilla, p.par_Pdo, p.par_Pda, "
            "p.par_ParN FROM Parcelas AS p LEFT JOIN CargaParcela AS c ON c.cuit=p.cuit AND "
            "c.numero=p.numero AND c.par_Planilla=p.par_Planilla AND c.par_Pdo=p.par_Pdo AND "
            "c.par_Pda=p.par_Pda AND c.par_ParN=p.par_ParN WHERE p.cuit=? AND p.numero=? AND "
            "p.par_Cargado=1 AND p.par_NoUbicada=0 AND p.par_Enviado=0 AND NOT EXISTS (SELECT 1 "
            "FROM ParcelaVerificada AS v WHERE v.cuit=p.cuit AND v.numero=p.numero AND "
            "v.par_Planilla=p.par_Planilla AND v.par_Pdo=p.par_Pdo AND v.par_Pda=p.par_Pda AND "
            "v.par_ParN=p.par_ParN)"));
    consulta.valor(1, sesion.cuitActual.toDouble());
    consulta.entero(2, numero);
    QList<ParcelaCandidata> candidatas;
    while (consulta.paso()) {
        ParcelaCandidata c;
        c.id = consulta.enteroGuardado(0).value_or(0);
        c.operador = consulta.columna(1).toString();
        for (int i = 0; i < 4; ++i) {
            // Result columns 2 to 5 follow the order of clave: planilla, partido, partida,
            // parcela.
            c.clave[i] = consulta.enteroGuardado(i + 2).value_or(0);
        }
        candidatas << c;
    }
    return candidatas;
}

// Only finished verifications exclude a parcel here, so one that is waiting in a sample still
// counts, unlike in CandidatasVerificacion. The operator is not considered: the answer can be true
// when all that remains was entered by the current user.
bool HayParaVerificar(Sesion& sesion, qint32 numero) {
    const QVariantList p{sesion.cuitActual.toDouble(), numero};
    CBaseDatos& base = sesion.conexionLocal;
    return base
        .Escalar(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM Parcelas AS p WHERE p.cuit=? AND "
                           "p.numero=? AND p.par_Cargado=1 AND p.par_NoUbicada=0 AND "
                           "p.par_Enviado=0 AND NOT EXISTS (SELECT 1 FROM ParcelaVerificada AS v "
                           "WHERE v.cuit=p.cuit AND v.numero=p.numero AND "
                           "v.par_Planilla=p.par_Planilla AND v.par_Pdo=p.par_Pdo AND "
                           "v.par_Pda=p.par_Pda AND v.par_ParN=p.par_ParN AND v.verificada=1))"),
            p)
        .toBool();
}

Muestra CrearMuestra(Sesion& sesion, qint32 numero, int porcentaje,
                     std::optional<quint64> semilla) {
    // Checked before the transaction opens. The lower limit also ensures that each group of
    // candidates contributes at least one parcel to the draw.
    if (porcentaje < kPorcentajeMinimo || porcentaje > kPorcentajeMaximo) {
        throw ErrorBase(ErroresMotor::ReglaValidacion,
                        QStringLiteral("El porcentaje de la muestra debe estar entre %1 y %2.")
                            .arg(kPorcentajeMinimo)
                            .arg(kPorcentajeMaximo));
    }
    Muestra m;
    m.semilla = semilla ? *semilla : QRandomGenerator::system()->generate64();
    CBaseDatos& base = sesion.conexionLocal;
    // Opened before the candidates are read, so the reading, the sample number and the inserted
    // rows belong to one transaction.
    Transaccion transaccion(base);
    // Nadie verifica lo que cargó: las suyas quedan para otra persona.
    QList<ParcelaCandidata> candidatas = CandidatasVerificacion(sesion, numero);
    // Counted before the user's own parcels are removed, to tell "only your own are left" from
    // "nothing is left" when the draw comes out empty.
    const qsizetype todas = candidatas.size();
    // Removed before the draw, so the percentage applies only to the parcels of other operators.
    candidatas.removeIf(
        [&](const ParcelaCandidata& c) { return c.operador == sesion.operador; });
    const QList<ParcelaCandidata> elegidas = SortearMuestra(candidatas, porcentaje, m.semilla);
    if (elegidas.isEmpty()) {
        throw ErrorBase(ErroresMotor::NoEncontrado, todas > 0 ? kSoloPropias
                                                             : QStringLiteral(
                                                                   "El Varesta no tiene parcelas "
                                                                   "cargadas sin enviar que "
                                                                   "falten verificar."));
    }
    const double cuit = sesion.cuitActual.toDouble();
    // Samples are numbered from 1 within each cuit and lot; ifnull covers the first one, when max
    // has no rows to look at.
    m.numero = base.Escalar(QStringLiteral("SELECT ifnull(max(muestra), 0) + 1 FROM "
                                           "MuestraVerificacion WHERE cuit=? AND numero=?"),
                            {cuit, numero})
                   .toInt();
    // The seed is passed as text because a quint64 can exceed the largest signed 64-bit integer.
    base.Ejecutar(QStringLiteral("INSERT INTO MuestraVerificacion (cuit, numero, muestra, "
                                 "semilla, porcentaje, supervisor, fecha) VALUES "
                                 "(?,?,?,?,?,?,?)"),
                  {cuit, numero, m.numero, QString::number(m.semilla), porcentaje,
                   sesion.operador.left(64), TextoFechaMotor(sesion.Ahora())});
    // verificada is not given a value here, while ParcelasPorVerificar looks for 0, so the table
    // has to supply 0 as the default.
    Sentencia alta(base,
                   QStringLiteral("INSERT INTO ParcelaVerificada (cuit, numero, par_Planilla, "
                                  "par_Pdo, par_Pda, par_ParN, muestra, operador) VALUES "
                                  "(?,?,?,?,?,?,?,?)"));
    for (const ParcelaCandidata& c : elegidas) {
        alta.valor(1, cuit);
        alta.entero(2, numero);
        for (int i = 0; i < 4; ++i) {
            // Parameters count from 1, so the four parts of the key take positions 3 to 6.
            alta.entero(3 + i, c.clave[i]);
        }
        alta.entero(7, m.numero);
        alta.texto(8, c.operador);
        alta.ejecutar();
    }
    transaccion.Confirmar();
    m.parcelas = elegidas.size();
    return m;
}

qint64 PropiasPorVerificar(Sesion& sesion, qint32 numero) {
    return sesion.conexionLocal
        .Escalar(QStringLiteral("SELECT count(*) FROM ParcelaVerificada WHERE cuit=? AND "
                                "numero=? AND verificada=0 AND operador=?"),
                 {sesion.cuitActual.toDouble(), numero, sesion.operador.left(64)})
        .toLongLong();
}

// The sample rows hold the parcel's key and not its rowid, hence the join. ifnull matters because
// a null operator compared with <> yields null, which would drop the parcel from the list.
QList<qint64> ParcelasPorVerificar(Sesion& sesion, qint32 numero) {
    Sentencia consulta(
        sesion.conexionLocal,
        QStringLiteral("SELECT p.rowid FROM ParcelaVerificada AS v JOIN Parcelas AS p ON "
                       "p.cuit=v.cuit AND p.numero=v.numero AND p.par_Planilla=v.par_Planilla "
                       "AND p.par_Pdo=v.par_Pdo AND p.par_Pda=v.par_Pda AND p.par_ParN=v.par_ParN "
                       "WHERE v.cuit=? AND v.numero=? AND v.verificada=0 AND p.par_Enviado=0 "
                       "AND ifnull(v.operador, '')<>? ORDER BY p.par_Planilla, p.par_Pdo, "
                       "p.par_Pda, p.par_ParN"));
    consulta.valor(1, sesion.cuitActual.toDouble());
    consulta.entero(2, numero);
    consulta.texto(3, sesion.operador.left(64));
    QList<qint64> ids;
    while (consulta.paso()) {
        ids << consulta.enteroGuardado(0).value_or(0);
    }
    return ids;
}

// The lot is taken from sesion.numeroActual, so it must be the one the parcel belongs to. Whether
// every field was settled is not checked: call this only once Terminada returns true.
void RegistrarVerificacion(Sesion& sesion, qint64 id, const QVariantMap& leida,
                           const VerificacionParcela& verificacion, qint32 codigoLocalidad) {
    CBaseDatos& base = sesion.conexionLocal;
    Transaccion transaccion(base);
    const QVariantMap actual = captura::LeerParcela(sesion, id);
    // The row is read again inside the transaction and compared in normalized form. Only the seven
    // verified fields and the sent mark matter, so a change in another column does not stop the
    // verification.
    if (actual.isEmpty() || ValoresDeFila(actual) != ValoresDeFila(leida) ||
        columna(actual, QStringLiteral("par_Enviado")).toInt() != 0) {
        throw ErrorBase(ErroresMotor::CambioAjeno, captura::kParcelaCambiada);
    }
    QStringList asignaciones;
    QVariantList valores;
    // Adds a column and its value together, so the placeholders in the UPDATE and the list of
    // values stay in the same order.
    const auto poner = [&](const char* col, const QVariant& v) {
        asignaciones << QString::fromLatin1(col) + QStringLiteral("=?");
        valores << v;
    };
    // A replacement exists only where the verdict was ErrorOperador; every other field keeps its
    // stored value. ControlarTexto gives back the reason for a rejection, and throwing it here
    // leaves before anything has been written.
    if (const auto v = verificacion.Reemplazo(Calle)) {
        const QString rechazo = captura::ControlarTexto(NombreCampo(Calle), *v);
        if (!rechazo.isEmpty()) {
            throw ErrorBase(ErroresMotor::ReglaValidacion, rechazo);
        }
        poner("par_Calle", v->left(30));
    }
    if (const auto v = verificacion.Reemplazo(Numero)) {
        poner("par_Nro", v->toInt());
    }
    if (const auto v = verificacion.Reemplazo(Medio)) {
        poner("par_Medio", *v == QLatin1String("S") ? 1 : 0);
    }
    if (const auto v = verificacion.Reemplazo(CodigoPostal)) {
        poner("par_CodPo", v->toInt());
    }
    if (const auto v = verificacion.Reemplazo(Localidad)) {
        const QString rechazo = captura::ControlarTexto(NombreCampo(Localidad), *v);
        if (!rechazo.isEmpty()) {
            throw ErrorBase(ErroresMotor::ReglaValidacion, rechazo);
        }
        poner("par_Localidad", v->left(50));
        // The locality code is written with the name, so that the two do not end up describing
        // different places.
        poner("par_CodLoc", codigoLocalidad);
    }
    if (const auto v = verificacion.Reemplazo(Estado)) {
        // All three flags are written so that the old state is cleared: going from "B" to "E"
        // stores 0, 1, 0, and an empty state stores three zeros.
        poner("par_EstBa", *v == QLatin1String("B") ? 1 : 0);
        poner("par_EstEd", *v == QLatin1String("E") ? 1 : 0);
        poner("par_EstEC", *v == QLatin1String("C") ? 1 : 0);
    }
    if (const auto v = verificacion.Reemplazo(Actividad)) {
        poner("par_Actividad", *v == QLatin1String("S") ? 1 : 0);
    }
    // With no replacements the SET list would be empty and the statement invalid, so both the
    // update and the history entry are skipped.
    if (!asignaciones.isEmpty()) {
        // The rowid goes last because its placeholder comes after all the assignments.
        valores << id;
        base.Ejecutar(QStringLiteral("UPDATE Parcelas SET %1 WHERE rowid=?")
                          .arg(asignaciones.join(QStringLiteral(", "))),
                      valores);
        // La corrección queda en el historial como cualquier otro cambio de la parcela.
        historial::AnotarParcela(sesion, historial::Tipo::Verificacion, actual,
                                 captura::LeerParcela(sesion, id));
    }
    // The order must match the placeholders in dondeClave, as this list is used both for the
    // SELECT and at the end of the UPDATE's values.
    const QVariantList clave{sesion.cuitActual.toDouble(),
                             sesion.numeroActual,
                             columna(actual, QStringLiteral("par_Planilla")),
                             columna(actual, QStringLiteral("par_Pdo")),
                             columna(actual, QStringLiteral("par_Pda")),
                             columna(actual, QStringLiteral("par_ParN"))};
    const QString dondeClave = QStringLiteral(
        " WHERE cuit=? AND numero=? AND par_Planilla=? AND par_Pdo=? AND par_Pda=? AND "
        "par_ParN=?");
    // Taken from the sample row, so the errors are charged to the operator noted when the sample
    // was drawn.
    const QString operador =
        base.Escalar(QStringLiteral("SELECT operador FROM ParcelaVerificada") + dondeClave, clave)
            .toString();
    // Seven values for the SET part, in its order, followed by the six of the key. The number of
    // fields is the full seven even if none was wrong, because it is the base for the error rate.
    QVariantList p{sesion.operador.left(64),         kCamposVerificados,
                   verificacion.erroresOperador(),   verificacion.erroresVerificador(),
                   TextoFechaMotor(sesion.Ahora()), sesion.login.left(64),
                   sesion.equipo.left(255)};
    p << clave;
    base.Ejecutar(QStringLiteral("UPDATE ParcelaVerificada SET verificada=1, verificador=?, "
                                 "campos=?, erroresOperador=?, erroresVerificador=?, fecha=?, "
                                 "login=?, equipo=?") +
                      dondeClave,
                  p);
    // The operator gets the verified fields even with no errors, so that the rate has its
    // denominator. The verifier gets an entry only when there are errors of their own to add.
    Sumandos delOperador;
    delOperador.camposVerificados = kCamposVerificados;
    delOperador.erroresOperador = verificacion.erroresOperador();
    SumarTrabajo(sesion, sesion.numeroActual, operador, delOperador);
    if (verificacion.erroresVerificador() > 0) {
        Sumandos delVerificador;
        delVerificador.erroresVerificador = verificacion.erroresVerificador();
        SumarTrabajo(sesion, sesion.numeroActual, sesion.operador, delVerificador);
    }
    transaccion.Confirmar();
}

// The condition verificada=1 sits in the join and not in WHERE, so unverified parcels stay in
// count(*) while count(v.verificada) skips their nulls. With 40 parcels ready and 4 verified, this
// gives 40, 4 and 28 fields.
ResumenVerificacion ResumirVerificacion(Sesion& sesion, qint32 numero) {
    ResumenVerificacion r;
    auto fila = sesion.conexionLocal.AbrirConsulta(
        QStringLiteral(
            "SELECT count(*), count(v.verificada), ifnull(sum(v.campos), 0), "
            "ifnull(sum(v.erroresOperador), 0) FROM Parcelas AS p LEFT JOIN ParcelaVerificada "
            "AS v ON v.cuit=p.cuit AND v.numero=p.numero AND v.par_Planilla=p.par_Planilla AND "
            "v.par_Pdo=p.par_Pdo AND v.par_Pda=p.par_Pda AND v.par_ParN=p.par_ParN AND "
            "v.verificada=1 WHERE p.cuit=? AND p.numero=? AND p.par_Enviado=0 AND "
            "p.par_Cargado=1 AND p.par_NoUbicada=0"),
        CBaseDatos::Instantanea, {sesion.cuitActual.toDouble(), numero});
    // An aggregate without GROUP BY returns one row even for an empty lot, and ifnull turns its
    // null sums into 0.
    fila->MoverPrimero();
    r.listas = fila->Valor(0).toLongLong();
    r.verificadas = fila->Valor(1).toLongLong();
    r.campos = fila->Valor(2).toLongLong();
    r.erroresOperador = fila->Valor(3).toLongLong();
    return r;
}

// Returns the text of a question for the user and blocks nothing by itself; an empty text means
// there is nothing to ask.
QString AvisoAntesDeGenerar(Sesion& sesion, qint32 numero) {
    QSettings config(sesion.Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
    bool hayMuestra = false;
    bool hayErrores = false;
    const double muestraMinima =
        config.value(QStringLiteral("Supervision/muestraMinima")).toDouble(&hayMuestra);
    const double erroresMaximos =
        config.value(QStringLiteral("Supervision/erroresMaximos")).toDouble(&hayErrores);
    // A missing or non-numeric setting leaves its flag false and turns that check off. A minimum
    // sample of 0 also turns it off, but a maximum of 0 errors is a real limit under which a
    // single error warns.
    hayMuestra = hayMuestra && muestraMinima > 0;
    hayErrores = hayErrores && erroresMaximos >= 0;
    if (!hayMuestra && !hayErrores) {
        return {};
    }
    const ResumenVerificacion r = ResumirVerificacion(sesion, numero);
    QStringList avisos;
    // Reaching the minimum exactly is enough: 4 of 40 is 10 %, which warns with a minimum of 15
    // but not with 10.
    if (hayMuestra && r.listas > 0 && r.porcentaje() < muestraMinima) {
        avisos << QStringLiteral(
                      "Se verificó el %1 % de las parcelas a enviar (%2 de %3); se "
                      "pide al menos el %4 %.")
                      .arg(sesion.regional.toString(r.porcentaje(), 'f', 1))
                      .arg(r.verificadas)
                      .arg(r.listas)
                      .arg(sesion.regional.toString(muestraMinima, 'g', 4));
    }
    // One error in 280 verified fields is about 35.7 per 10,000, so it warns with a limit of 30
    // and passes with 40. With no verified fields there is no rate to judge.
    if (hayErrores && r.campos > 0 && r.erroresPor10000() > erroresMaximos) {
        avisos << QStringLiteral(
                      "Los errores de carga son %1 cada 10.000 campos verificados; "
                      "se admiten hasta %2.")
                      .arg(sesion.regional.toString(r.erroresPor10000(), 'f', 1))
                      .arg(sesion.regional.toString(erroresMaximos, 'g', 6));
    }
    if (avisos.isEmpty()) {
        return {};
    }
    return avisos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n¿Genera igual?");
}

}  // namespace supervision
