/*
 * Reads the lots of an entity into a recordset and keeps on it the current row, the sort order and
 * the criterion that finds a lot again after a new read. The functions outside the class add a
 * lot, total its parcels and feed the tree of the list window. Cargar comes first: until then
 * registros_ is null and the readers answer empty, -1 or 0. What concerns the current lot is taken
 * from cuitActual, numeroActual and condicionActual in the session, so the caller sets them before
 * asking.
 */
#include "batches/ListaVaresta.h"

#include <QDateTime>

#include "data/GeneraBase.h"
#include "data/Lotes.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/CFormulario.h"
#include "services/SentenciaMotor.h"

// ---------------------------------------------------------------- ListaVaresta

ListaVaresta::ListaVaresta(Sesion& sesion) : sesion_(sesion) {}

void ListaVaresta::Cargar(const QString& criterio) {
    // El orden lo arma esta clase; el C.U.I.T. entra como parámetro.
    auto nuevos = sesion_.conexionLocal.AbrirConsulta(
        QStringLiteral("select *,iif(genero,'Si','No') as formatoGenero from Varesta "
                       "where cuit=? order by ") +
            orden_,
        CBaseDatos::Dinamico, {sesion_.cuitActual.toLongLong()});
    // The recordset replaces the former one only after the query has opened: if AbrirConsulta
    // throws, the list keeps what it had. With an empty criterion the current row is this first
    // one.
    nuevos->MoverPrimero();
    registros_ = std::move(nuevos);
    if (!criterio.isEmpty()) {
        Buscar(criterio);
    }
}

int ListaVaresta::FilaActual() const {
    return HayFilaActual() ? registros_->Posicion() : -1;
}

void ListaVaresta::IrA(int fila) {
    if (registros_) {
        registros_->IrA(fila);
    }
}

bool ListaVaresta::Buscar(const QString& criterio) {
    return registros_ && registros_->BuscarPrimero(criterio);
}

qint32 ListaVaresta::NumeroActual() const {
    return HayFilaActual() ? registros_->Valor(QStringLiteral("numero")).toInt() : 0;
}

QString ListaVaresta::CriterioActual() const {
    if (!HayFilaActual()) {
        return {};
    }
    QString texto;
    return CFormulario::CriterioRegistro(*registros_, texto);
}

QList<ListaVaresta::Fila> ListaVaresta::Filas() const {
    QList<Fila> filas;
    if (!registros_) {
        return filas;
    }
    const CRegistros& r = *registros_;
    const int numero = r.IndiceCampo(QStringLiteral("numero"));
    const int genero = r.IndiceCampo(QStringLiteral("formatoGenero"));
    const int fecha = r.IndiceCampo(QStringLiteral("par_fecha"));
    // Se recorre una copia para no mover la fila actual.
    CRegistros copia = r;
    for (copia.MoverPrimero(); !copia.Fin(); copia.MoverSiguiente()) {
        // The rows keep the order of the recordset, because the grid row is later handed to IrA
        // and compared with FilaActual.
        filas << Fila{copia.Valor(numero).toInt(), copia.Valor(genero).toString(),
                      FechaVisible(copia.Valor(fecha))};
    }
    return filas;
}

// Changes only the text that the next Cargar puts after "order by"; the rows already read stay as
// they are. The direction goes to the clicked column and the second key stays ascending: columna 1
// with sentido -1 gives "genero DESC,numero".
void ListaVaresta::OrdenarPorColumna(int columna, qint16 sentido) {
    const QString direccion = sentido > 0 ? QStringLiteral("ASC") : QStringLiteral("DESC");
    if (columna == 0) {
        orden_ = QStringLiteral("numero ") + direccion + QStringLiteral(",genero");
    } else if (columna == 1) {
        orden_ = QStringLiteral("genero ") + direccion + QStringLiteral(",numero");
    }
}

// ---------------------------------------------------------------- alta

bool AgregarVaresta(Sesion& sesion, const QString& numeroTexto, QString& criterio, Avisos& avisos) {
    try {
        const QString texto = numeroTexto.trimmed();
        bool ok = false;
        const qint64 numero = texto.toLongLong(&ok);
        // Sólo dígitos pero fuera de rango es un desbordamiento, como lo diría el motor.
        const bool soloDigitos = !texto.isEmpty() && SoloDigitos(texto) == texto;
        // "99999999999999999999" does not fit in 64 bits, so ok is false, but it is all digits:
        // overflow. "12a" and an empty text go on to the type mismatch below.
        if ((!ok && soloDigitos) || (ok && numero > kNumeroLoteMaximo)) {
            throw ErrorBase(ErroresMotor::Desbordamiento,
                            QStringLiteral("Desbordamiento del campo numérico 'numero'."));
        }
        if (!ok) {
            throw ErrorBase(ErroresMotor::ConversionTipo,
                            QStringLiteral("No coinciden los tipos."));
        }
        auto registros =
            sesion.conexionLocal.AbrirConsulta(QStringLiteral("select * from Varesta where False"));
        registros->AgregarNuevo();
        registros->Fijar(QStringLiteral("cuit"), sesion.cuitActual.toLongLong());
        registros->Fijar(QStringLiteral("numero"), numero);
        registros->Fijar(QStringLiteral("genero"), false);
        registros->Actualizar();
        // The row just written has to be the current one, since CriterioRegistro builds from it
        // the criterion that later selects the new lot.
        registros->IrAUltimoModificado();
        CFormulario::CriterioRegistro(*registros, criterio);
        return true;
    } catch (const ErrorBase& e) {
        // The number is not looked up beforehand: a repeated lot arrives as the engine's Duplicado
        // error when the row is written. The errors thrown above end here too, with their own
        // text.
        avisos << (e.numero() == ErroresMotor::Duplicado
                       ? Aviso::DeAdvertencia(QStringLiteral("El Varesta ya existe."))
                       : Aviso::DeError(e.descripcion()));
        return false;
    }
}

// ---------------------------------------------------------------- totales

TotalesVaresta CalcularTotales(Sesion& sesion) {
    // Una sola pasada por las parcelas del lote en lugar de siete consultas: en un lote de un
    // millón de parcelas baja de 1,4 s a 0,55 s, y cada elección de lote la recalcula.
    // Los totales son los mismos: una comparación con NULL no suma, como no cuenta en un WHERE.
    auto registros = sesion.conexionLocal.AbrirConsulta(
        // CASE y no la suma de la comparación: el servidor no suma valores lógicos.
        QStringLiteral("SELECT count(*), "
                       "sum(CASE WHEN par_Cargado=True And par_NoUbicada=False THEN 1 ELSE 0 END), "
                       "sum(CASE WHEN par_Cargado=False THEN 1 ELSE 0 END), "
                       "sum(CASE WHEN par_Enviado=True THEN 1 ELSE 0 END), "
                       "count(DISTINCT par_Pdo) + "
                       "ifnull(max(CASE WHEN par_Pdo IS NULL THEN 1 ELSE 0 END), 0), "
                       "sum(CASE WHEN par_NoUbicada=True THEN 1 ELSE 0 END), "
                       "sum(CASE WHEN par_Enviado=False And par_Cargado=True THEN 1 ELSE 0 END) "
                       "FROM Parcelas WHERE ") +
            sesion.condicionActual,
        CBaseDatos::Instantanea);
    TotalesVaresta t{};
    registros->MoverPrimero();
    if (registros->HayRegistroActual()) {
        // Column i goes to box i, so the SELECT must keep the order of TotalVaresta. In the fifth
        // column NULL counts as one more partido: 55, 55, 63 and NULL give 2 + 1 = 3, where
        // count(DISTINCT) alone gives 2.
        for (int i = 0; i < CantidadTotales; ++i) {
            t[i] = registros->Valor(i).toLongLong();  // sum() de ninguna fila es NULL: 0
        }
    }
    return t;
}

// Works on a copy of the locale and clears just the bit that omits the separator, keeping its
// other options.
QString FormatoTotal(const QLocale& regional, qint64 valor) {
    QLocale l = regional;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(valor);
}

// ---------------------------------------------------------------- árbol

QString ImagenDetalle(Sesion& sesion) {
    const qint32 total = CFormulario::ContarRegistros(
        sesion.conexionLocal, QStringLiteral("parcelas"), sesion.condicionActual);
    const qint32 cargadas = CFormulario::ContarRegistros(
        sesion.conexionLocal, QStringLiteral("parcelas"),
        sesion.condicionActual + QStringLiteral(" And par_Cargado=True"));
    // 10 loaded out of 10 is "lleno" and 9 out of 10 is "vacio"; a lot without parcels is "vacio"
    // too, hence the check on total.
    return total != 0 && cargadas == total ? QStringLiteral("lleno") : QStringLiteral("vacio");
}

QList<GeneracionInformada> GeneracionesInformadas(Sesion& sesion) {
    QList<GeneracionInformada> lista;
    auto registros = sesion.conexionLocal.AbrirConsulta(
        // La clave AAAAMMDD HH:MM:SS sale del texto de la fecha, igual en los dos motores.
        QStringLiteral("SELECT DISTINCT par_FecEnvio, replace(substr(par_FecEnvio, 1, 10), '-', "
                       "'') || substr(par_FecEnvio, 11) AS Clave FROM Parcelas WHERE cuit=? AND "
                       "numero=? AND par_Enviado=TRUE "
                       "ORDER BY par_FecEnvio"),
        CBaseDatos::Instantanea, {sesion.cuitActual.toLongLong(), sesion.numeroActual});
    for (registros->MoverPrimero(); !registros->Fin(); registros->MoverSiguiente()) {
        // '2024-03-05 10:20:30' gives the key "Cl20240305 10:20:30" and the text "Informado
        // 05/03/2024 10:20:30". AbrirNodo tells these nodes by the "Cl" and cuts the first 10
        // characters of the text to get the date, so neither prefix can change alone.
        lista << GeneracionInformada{
            QStringLiteral("Cl") + registros->Valor(QStringLiteral("Clave")).toString(),
            QStringLiteral("Informado ") +
                FechaVisible(registros->Valor(QStringLiteral("par_FecEnvio")))};
    }
    return lista;
}

qint32 ParcelasSinEnviar(Sesion& sesion) {
    return CFormulario::ContarRegistros(
        sesion.conexionLocal, QStringLiteral("parcelas"),
        sesion.condicionActual + QStringLiteral(" And par_Enviado=False"));
}

QString FechaVisible(const QVariant& valor) {
    if (valor.isNull()) {
        return {};
    }
    const QString texto = valor.toString();
    const QDateTime momento = FechaDeTextoMotor(texto);
    // A text that does not parse as a date is shown as it came instead of being left blank.
    return momento.isValid() ? momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : texto;
}
