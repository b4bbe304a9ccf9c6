/*
 * Checks and saves what an operator enters for a parcel, and builds the queries and lookups for
 * postal codes and localities. GuardarParcela validates the text first, then opens a transaction,
 * takes the lot and the row, and compares that row with the one the operator had read before
 * updating it. MarcarNoUbicada follows a shorter path that changes two marks. Both close the
 * reservation and pass the row before and after to the registered annotators ahead of confirming,
 * so these effects belong to one transaction. Parcels are written through the session's
 * conexionLocal, while the lookups read conexionSistema.
 */
#include "parcel/CapturaParcela.h"

#include <limits>

#include "data/Anotadores.h"
#include "data/CandadoLote.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "parcel/FilaParcela.h"
#include "parcel/ReservaParcela.h"
#include "parcel/UltimoDomicilio.h"
#include "services/CBaseDatos.h"
#include "services/CFormulario.h"
#include "services/Transaccion.h"

namespace captura {

namespace {

// Largos de las columnas de Parcelas que se escriben con texto del operador.
constexpr int kLargoCalle = 30;
constexpr int kLargoLocalidad = 50;

// Accepts just the ASCII digits 0 to 9: signs, blanks and digits of other scripts give false, and
// so does an empty text.
bool sonDigitos(QStringView texto) {
    if (texto.isEmpty()) {
        return false;
    }
    for (QChar c : texto) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// El texto del número viene de un campo que sólo acepta dígitos; si no lo es, no se graba nada.
qint32 numeroDePuerta(const QString& texto) {
    if (!sonDigitos(texto)) {
        throw ErroresMotor::Error(ErroresMotor::ConversionTipo, QStringLiteral("par_Nro"));
    }
    bool ok = false;
    const qlonglong n = texto.toLongLong(&ok);
    // Two limits are caught here: a text too long for 64 bits leaves ok false, and 2147483648
    // converts well but exceeds the 32-bit column value by one. A negative cannot arrive, as the
    // sign was already refused.
    if (!ok || n > std::numeric_limits<qint32>::max()) {
        throw ErroresMotor::Error(ErroresMotor::Desbordamiento, QStringLiteral("par_Nro"));
    }
    return static_cast<qint32>(n);
}

// Null matches null alone, so a column that went from null to 0 counts as changed. The comparison
// as text accepts one value carried in two types, such as the number 5 and the text "5".
bool mismoValor(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) {
        return a.isNull() == b.isNull();
    }
    return a == b || a.toString() == b.toString();
}

// Cada columna de la fila actual debe estar en la leída con el mismo valor; las columnas de más
// que traiga la leída (las calculadas del listado) no cuentan.
bool mismaFila(const QVariantMap& leida, const QVariantMap& actual) {
    // An empty map means there is nothing to compare, and it counts as a difference so that the
    // save is refused.
    if (leida.isEmpty() || actual.isEmpty()) {
        return false;
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        bool esta = false;
        for (auto l = leida.cbegin(); l != leida.cend(); ++l) {
            // Names are compared without case because the two maps may come from queries that
            // spell the columns differently.
            if (l.key().compare(it.key(), Qt::CaseInsensitive) == 0) {
                esta = true;
                if (!mismoValor(l.value(), it.value())) {
                    return false;
                }
                break;
            }
        }
        // A column missing from the row read also counts as a change, so the caller must hand over
        // the whole row and not a selection of columns.
        if (!esta) {
            return false;
        }
    }
    return true;
}

int siNo(bool v) {
    return v ? 1 : 0;
}

// Consulta de las localidades del partido; el criterio de más va antes del orden.
QString consultaLocalidades(qint32 partido, const QString& criterio) {
    return QStringLiteral(
               "SELECT b.id_localidad,b.t_localidad FROM CPostal_lnk_pdos AS a, localidad AS b "
               "Where a.id_localidad = b.id_localidad And a.id_partido = ") +
           QString::number(partido) + criterio + QStringLiteral(" ORDER BY b.t_localidad;");
}

}  // namespace

QString ControlarTexto(const QString& campo, const QString& texto) {
    const qsizetype i = PrimerCaracterNoLatin1(texto);
    if (i < 0) {
        return {};
    }
    // Converting from position i joins a surrogate pair into one code point, so a character
    // outside the basic plane is shown whole in the message.
    const char32_t c = QStringView(texto).mid(i).toUcs4().value(0);
    // Control characters, 0x00 to 0x1F and 0x7F to 0x9F, have no visible form, so the message
    // describes them instead of printing them.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const QString caracter =
        control ? QStringLiteral("un carácter de control")
                : QStringLiteral("el carácter \"%1\"").arg(QString::fromUcs4(&c, 1));
    return QStringLiteral(
               "El campo \"%1\" tiene %2 en la posición %3, que no se puede guardar. "
               "Use sólo letras, números y signos del juego ISO-8859-1.")
        .arg(campo, caracter)
        .arg(i + 1);
}

QString CodigoPostalAjeno(const QString& codigo, const QString& partido) {
    return QStringLiteral("El Código Postal %1 no pertenece al Partido %2.")
        .arg(codigo.trimmed(), partido.trimmed());
}

// Returns the first rule broken, in this order, or an empty text if none is. Built and under
// construction may be marked together; vacant excludes both, and commercial activity too.
// GuardarParcela takes the marks as they come, so this check belongs before it.
QString ControlarDomicilio(const Domicilio& domicilio) {
    if (!domicilio.baldio && !domicilio.edificado && !domicilio.enConstruccion) {
        return QStringLiteral("Debe Marcar el Estado de la Parcela");
    }
    if (domicilio.baldio && domicilio.actividad) {
        return QStringLiteral("Una Parcela Baldía No puede tener Actividad Comercial");
    }
    if (domicilio.baldio && (domicilio.edificado || domicilio.enConstruccion)) {
        return QStringLiteral(
            "Una Parcela Baldía No puede estar Construída o en Construcción a la vez");
    }
    return {};
}

// Builds an SQL expression, not a value: the engine computes the nomenclature from the row's own
// columns inside the UPDATE. Motor supplies the parts whose syntax differs between engines. The
// order of the pieces and their digit counts define the stored text, so changing them makes new
// rows differ from those already saved.
QString ExpresionNomenclatura(const Motor& motor) {
    using Pieza = Motor::Pieza;
    // Un número que falta vale 0 en los dos motores (el archivo escribía "0" y el servidor "00").
    auto numero = [](const char* columna, int cifras) {
        return Pieza{Pieza::Numero, QStringLiteral("ifnull(%1,0)").arg(QLatin1String(columna)),
                     cifras};
    };
    // IIf(letra = '', ' ', letra)
    auto letra = [](const char* columna) {
        // A missing letter becomes one blank, which keeps the pieces that follow at the same
        // position.
        return Pieza{Pieza::Texto,
                     QStringLiteral("iif(ifnull(%1,'')='',' ',%1)").arg(QLatin1String(columna))};
    };
    const Pieza guion{Pieza::Fijo, QStringLiteral("-")};
    const QString entero = motor.TipoEntero();
    // The branches go from empty to free text, and CAST is reached just when the text to convert
    // is all digits. An empty value gives 000000, "12" is written as a six-digit number, "-5"
    // keeps its sign in front of six digits, and "A1" stays as it is. The length test sends a lone
    // "-" to the last branch.
    const QString subparcela =
        QStringLiteral(
            "(CASE WHEN ifnull(par_SubP,'')='' THEN '000000' WHEN %1 THEN %2 WHEN "
            "substr(par_SubP,1,1)='-' AND length(par_SubP)>1 AND %3 THEN '-'||%4 ELSE par_SubP "
            "END)")
            .arg(motor.SoloCifras(QStringLiteral("par_SubP")),
                 motor.Cifras(QStringLiteral("CAST(par_SubP AS %1)").arg(entero), 6),
                 motor.SoloCifras(QStringLiteral("substr(par_SubP,2)")),
                 motor.Cifras(QStringLiteral("CAST(substr(par_SubP,2) AS %1)").arg(entero), 6));
    // The section and the last letter use ifnull alone, without the blank that letra() puts in:
    // when they are empty they add nothing to the text.
    return motor.Armar({numero("par_Pdo", 3),
                        guion,
                        numero("par_Pda", 6),
                        guion,
                        numero("par_ParN", 4),
                        letra("par_ParL"),
                        guion,
                        {Pieza::Texto, subparcela},
                        guion,
                        numero("par_Circ", 2),
                        guion,
                        {Pieza::Texto, QStringLiteral("ifnull(par_Secc,'')")},
                        guion,
                        numero("par_ChaN", 4),
                        letra("par_ChaL"),
                        guion,
                        numero("par_QtaN", 4),
                        letra("par_QtaL"),
                        guion,
                        numero("par_FraN", 4),
                        letra("par_FraL"),
                        guion,
                        numero("par_MzaN", 4),
                        {Pieza::Texto, QStringLiteral("ifnull(par_MzaL,'')")}});
}

// leida must be the row as the operator saw it, since it is the evidence that nobody changed the
// parcel in the meantime. The number and texts are checked before the transaction opens, so a
// rejected entry takes no locks.
void GuardarParcela(Sesion& sesion, qint64 id, const QVariantMap& leida,
                    const Domicilio& domicilio) {
    const qint32 numero = numeroDePuerta(domicilio.numero);
    // The cut comes before the character check, so a character beyond the column's length is
    // dropped and does not cause a rejection.
    const QString calle = domicilio.calle.left(kLargoCalle);
    const QString localidad = domicilio.localidad.left(kLargoLocalidad);
    for (const auto& [campo, texto] : {std::pair{QStringLiteral("Calle"), calle},
                                       std::pair{QStringLiteral("Localidad"), localidad}}) {
        const QString rechazo = ControlarTexto(campo, texto);
        if (!rechazo.isEmpty()) {
            throw ErrorBase(ErroresMotor::ReglaValidacion, rechazo);
        }
    }
    CBaseDatos& base = sesion.conexionLocal;
    // El candado de escritura se toma antes de mirar la fila: entre la comparación y la
    // escritura nadie más puede cambiarla.
    Transaccion transaccion(base);
    // En el servidor: el lote no se está generando ni importando, y la fila queda tomada.
    TomarLote(base, sesion.cuitActual.toLongLong(), sesion.numeroActual, UsoLote::Compartido);
    const QVariantMap actual = TomarParcela(sesion, id);
    // Without this comparison, a save would silently overwrite what another operator stored after
    // this one opened the parcel.
    if (!mismaFila(leida, actual)) {
        throw ErrorBase(ErroresMotor::CambioAjeno, kParcelaCambiada);
    }
    // Values are bound by position: these eleven must follow the order of the question marks in
    // the UPDATE below. A column added there needs its value at the same place here.
    QVariantList parametros{siNo(domicilio.baldio),
                            siNo(domicilio.edificado),
                            siNo(domicilio.enConstruccion),
                            siNo(domicilio.actividad),
                            calle,
                            numero,
                            siNo(domicilio.medio),
                            localidad,
                            domicilio.codigoPostal,
                            domicilio.codigoLocalidad,
                            TextoFechaMotor(QDateTime(sesion.Ahora().date(), QTime(0, 0)))};
    // The key goes last because kDondeFila closes the statement.
    parametros << ClaveFila(sesion, id);
    // The nomenclature can be computed in the same statement because none of the columns it reads
    // is assigned here. Saving also clears par_NoUbicada, so a parcel once marked as not located
    // returns to normal. A count other than 1 means the key did not match a single row, and the
    // save is abandoned.
    if (base.EjecutarContando(
            QStringLiteral("UPDATE Parcelas SET par_Nomen=") + ExpresionNomenclatura(base.motor()) +
                QStringLiteral(", par_EstBa=?, par_EstEd=?, par_EstEC=?, par_Actividad=?, "
                               "par_Calle=?, par_Nro=?, par_Medio=?, par_Localidad=?, "
                               "par_CodPo=?, par_CodLoc=?, par_Fecha=?, par_Cargado=1, "
                               "par_NoUbicada=0") +
                kDondeFila,
            parametros) != 1) {
        throw ErrorBase(ErroresMotor::CambioAjeno, kParcelaCambiada);
    }
    // La reserva de "Mod" termina con el guardado, en la misma transacción.
    CerrarReserva(sesion, actual);
    // Receives the street already cut to its column length, the same text that was stored in the
    // parcel.
    AnotarUltimoDomicilio(sesion, calle, domicilio.codigoPostal, domicilio.codigoLocalidad);
    // El historial y el trabajo en la misma transacción: el cambio y su registro quedan juntos
    // o ninguno.
    const QVariantMap despues = LeerParcela(sesion, id);
    // Each annotator gets the full row before and after, so despues has to be read once the UPDATE
    // has run. An exception from one of them leaves the function before Confirmar.
    for (AnotadorCambios* anotador : AnotadoresRegistrados()) {
        anotador->ParcelaGuardada(sesion, actual, despues);
    }
    transaccion.Confirmar();
}

// Needs no row from the operator, since it overwrites no entered data: the address, the state
// marks and the nomenclature stay as they were. The row is read before the change so that the
// annotators can compare both versions.
void MarcarNoUbicada(Sesion& sesion, qint64 id) {
    CBaseDatos& base = sesion.conexionLocal;
    Transaccion transaccion(base);
    const QVariantMap antes = LeerParcela(sesion, id);
    TomarLote(base, sesion.cuitActual.toLongLong(), sesion.numeroActual, UsoLote::Compartido);
    CerrarReserva(sesion, antes);
    // Also sets par_Cargado, so the parcel counts as loaded although no address was entered.
    if (base.EjecutarContando(
            QStringLiteral("UPDATE Parcelas SET par_Cargado=1, par_NoUbicada=1") + kDondeFila,
            ClaveFila(sesion, id)) != 1) {
        throw ErrorBase(ErroresMotor::CambioAjeno, kParcelaCambiada);
    }
    const QVariantMap despues = LeerParcela(sesion, id);
    for (AnotadorCambios* anotador : AnotadoresRegistrados()) {
        anotador->ParcelaNoUbicada(sesion, id, antes, despues);
    }
    transaccion.Confirmar();
}

// One postal code may be linked to several localities of the same partido, and distinct lists it
// once.
QString ConsultaCodigosPostales(qint32 partido) {
    return QStringLiteral(
               "SELECT  distinct a.id_cpostal FROM CPostal_lnk_pdos AS a, localidad AS b "
               "Where a.id_localidad = b.id_localidad And a.id_partido = ") +
           QString::number(partido) + QStringLiteral(" ORDER BY a.id_cpostal;");
}

QString ConsultaLocalidades(qint32 partido) {
    return consultaLocalidades(partido, {});
}

QString ConsultaLocalidadesDeCodigo(qint32 partido, qint32 codigoPostal) {
    // The criterion is appended as it is after the partido number, so it must begin with its own "
    // And".
    return consultaLocalidades(
        partido, QStringLiteral(" And a.Id_CPostal = ") + QString::number(codigoPostal));
}

qint32 CodigoPostalDeLocalidad(Sesion& sesion, qint32 partido, qint32 localidad, qint32 elegido) {
    // El código que el operador ya eligió manda si la localidad lo tiene.
    if (elegido > 0 && CFormulario::ExisteRegistro(
                           sesion.conexionSistema, QStringLiteral("CPostal_lnk_pdos"),
                           QStringLiteral("Id_Partido=%1 And Id_Localidad=%2 And Id_CPostal=%3")
                               .arg(partido)
                               .arg(localidad)
                               .arg(elegido))) {
        return elegido;
    }
    // Without a usable choice, the code comes from the link table, with 0 as the default value for
    // the lookup.
    return CFormulario::BuscarValor(
               sesion.conexionSistema, QStringLiteral("CPostal_lnk_pdos"),
               QStringLiteral("Id_CPostal"),
               QStringLiteral("Id_Partido=%1 And Id_Localidad=%2").arg(partido).arg(localidad), 0)
        .toInt();
}

QString NombrePartido(Sesion& sesion, qint32 partido) {
    return CFormulario::BuscarValor(sesion.conexionSistema, QStringLiteral("Partidos"),
                                    QStringLiteral("partido"),
                                    QStringLiteral("codpartido=%1").arg(partido), QString())
        .toString();
}

}  // namespace captura
