/*
 * Measures each operator's work and turns it into statistics. While a load window is open, a
 * counter registered for its session gathers keystrokes and elapsed time in memory. Saving a plot
 * takes those figures, adds the plot itself and sums everything into today's row of
 * TrabajoOperador, and CargaParcela keeps who handled the plot first. Reading groups those rows by
 * day and operator, and that list feeds the totals, the chart data and the CSV, while the forecast
 * queries the tables directly. Writes belong to the caller's transaction, except on closing the
 * counter, which opens its own.
 */
#include "supervision/Trabajo.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "data/Anotadores.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "services/CBaseDatos.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"
#include "supervision/ExportaCsv.h"

namespace supervision {

namespace {

// El contador abierto de cada sesión: lo registra la ventana de carga mientras vive.
QHash<const Sesion*, ContadorTrabajo*>& activos() {
    // Holds plain pointers without owning them: the constructor adds the entry and the destructor
    // takes it out, so a counter must not outlive its session.
    static QHash<const Sesion*, ContadorTrabajo*> mapa;
    return mapa;
}

// The day goes as ISO text (2024-03-09), so sorting it as text in SQL is also sorting it by date.
QString hoy(const Sesion& sesion) {
    return sesion.Ahora().date().toString(Qt::ISODate);
}

}  // namespace

// The first stretch starts when the counter is created, so the time before the first key is
// measured too.
ContadorTrabajo::ContadorTrabajo(Sesion& sesion) : sesion_(sesion), ultimo_(sesion.Instante()) {
    activos().insert(&sesion_, this);
}

ContadorTrabajo::~ContadorTrabajo() {
    // A later counter for the same session replaces the entry, so the older one must not remove it
    // when it dies.
    if (activos().value(&sesion_) == this) {
        activos().remove(&sesion_);
    }
}

ContadorTrabajo* ContadorTrabajo::Activo(const Sesion& sesion) {
    return activos().value(&sesion);
}

// Closes the stretch since the last mark and gives it whole to one side. With the limit at 120000
// ms, a gap of 130000 is all pause, and one of exactly 120000 is still work. A zero or negative
// gap, as when the clock is set back, adds nothing.
void ContadorTrabajo::tramoHasta(const QDateTime& instante) {
    const qint64 tramo = ultimo_.msecsTo(instante);
    if (tramo > kPausaMs) {
        msPausa_ += tramo;
    } else if (tramo > 0) {
        msTrabajo_ += tramo;
    }
    // The mark moves in all three cases; otherwise the next stretch would include this one again.
    ultimo_ = instante;
}

// The gap before the key is classified first, so the key closes a stretch and opens the next.
void ContadorTrabajo::Tecla() {
    tramoHasta(sesion_.Instante());
    ++teclas_;
}

// Leaves ultimo_ alone: the time since the last key is not in what is returned, and it enters with
// the next key or on closing.
ContadorTrabajo::Pendiente ContadorTrabajo::Tomar() {
    const Pendiente p{teclas_, msTrabajo_, msPausa_};
    teclas_ = msTrabajo_ = msPausa_ = 0;
    return p;
}

void ContadorTrabajo::Cerrar(qint32 numero) noexcept {
    try {
        tramoHasta(sesion_.Instante());
        // Without an open connection or a lot number there is no row to add to, and it returns
        // before Tomar() empties the counter.
        if (!sesion_.conexionLocal.EstaAbierta() || numero == 0) {
            return;
        }
        const Pendiente p = Tomar();
        // Avoids opening a transaction, and creating a row full of zeros, for a window in which
        // nothing was measured.
        if (p.teclas == 0 && p.msTrabajo == 0 && p.msPausa == 0) {
            return;
        }
        Sumandos s;
        s.teclas = p.teclas;
        s.msTrabajo = p.msTrabajo;
        s.msPausa = p.msPausa;
        Transaccion transaccion(sesion_.conexionLocal);
        SumarTrabajo(sesion_, numero, sesion_.operador, s);
        transaccion.Confirmar();
    } catch (const ErrorBase&) {
        // La base tomada por otro programa: se pierden sólo las teclas desde el último guardado.
    }
}

// Inserts the row of the day or, if it exists, adds to each counter: with 500 keys stored and 40
// in s, 540 remain. It relies on a unique key over cuit, numero, operador and dia. Since it
// accumulates, calling it twice with the same figures counts them twice. A null login or equipo
// keeps the stored one through coalesce.
void SumarTrabajo(Sesion& sesion, qint32 numero, const QString& operador, const Sumandos& s) {
    const bool propia = operador == sesion.operador;
    sesion.conexionLocal.Ejecutar(
        QStringLiteral(
            // La fila que ya estaba se nombra por su alias: el servidor no acepta la columna
            // sola, que también es de excluded.
            "INSERT INTO TrabajoOperador AS t (cuit, numero, operador, dia, cargadas, noUbicadas, "
            "correcciones, teclas, msTrabajo, msPausa, camposVerificados, erroresOperador, "
            "erroresVerificador, login, equipo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
            "ON CONFLICT (cuit, numero, operador, dia) DO UPDATE SET "
            "login=coalesce(excluded.login, t.login), equipo=coalesce(excluded.equipo, t.equipo), "
            "cargadas=t.cargadas+excluded.cargadas, noUbicadas=t.noUbicadas+excluded.noUbicadas, "
            "correcciones=t.correcciones+excluded.correcciones, teclas=t.teclas+excluded.teclas, "
            "msTrabajo=t.msTrabajo+excluded.msTrabajo, msPausa=t.msPausa+excluded.msPausa, "
            "camposVerificados=t.camposVerificados+excluded.camposVerificados, "
            "erroresOperador=t.erroresOperador+excluded.erroresOperador, "
            "erroresVerificador=t.erroresVerificador+excluded.erroresVerificador"),
        {sesion.cuitActual.toDouble(), numero, operador.left(64), hoy(sesion), s.cargadas,
         s.noUbicadas, s.correcciones, s.teclas, s.msTrabajo, s.msPausa, s.camposVerificados,
         s.erroresOperador, s.erroresVerificador,
         // La fila de otro (el operador al que suma una verificación) conserva su equipo.
         propia ? QVariant(sesion.login.left(64)) : QVariant(),
         propia ? QVariant(sesion.equipo.left(255)) : QVariant()});
}

namespace {

// Quién cargó la parcela primero: de ahí sale la muestra de cada operador. Una corrección no
// cambia de dueño a la parcela.
void anotarCarga(Sesion& sesion, const QVariantList& clave) {
    // clave must bring planilla, pdo, pda and parN in that order. The list is appended element by
    // element, so 2 + 4 + 4 values fill the ten placeholders.
    QVariantList p{sesion.cuitActual.toDouble(), sesion.numeroActual};
    p << clave << sesion.operador.left(64) << TextoFechaMotor(sesion.Ahora())
      << sesion.login.left(64) << sesion.equipo.left(255);
    sesion.conexionLocal.Ejecutar(
        QStringLiteral("INSERT INTO CargaParcela (cuit, numero, par_Planilla, par_Pdo, par_Pda, "
                       "par_ParN, operador, fecha, login, equipo) VALUES (?,?,?,?,?,?,?,?,?,?) "
                       "ON CONFLICT DO NOTHING"),
        p);
}

// Receives s by value because it completes it with the counter's figures. With no load window
// open, keys and times stay at zero and the plot is counted just the same.
void sumarGuardado(Sesion& sesion, Sumandos s) {
    // Si la transacción se deshace después, esas teclas se pierden: es un contador, no un dato.
    if (ContadorTrabajo* contador = ContadorTrabajo::Activo(sesion)) {
        // Taking empties the counter, so the next save adds just what came after this one.
        const ContadorTrabajo::Pendiente p = contador->Tomar();
        s.teclas = p.teclas;
        s.msTrabajo = p.msTrabajo;
        s.msPausa = p.msPausa;
    }
    SumarTrabajo(sesion, sesion.numeroActual, sesion.operador, s);
}

}  // namespace

// Must receive the row from before the save, since its par_Cargado decides between load and
// correction. If the field is missing it reads as 0 and counts as a load.
void AnotarGuardado(Sesion& sesion, const QVariantMap& leida) {
    Sumandos s;
    if (leida.value(QStringLiteral("par_Cargado")).toInt() != 0) {
        s.correcciones = 1;
    } else {
        s.cargadas = 1;
    }
    sumarGuardado(sesion, s);
    anotarCarga(
        sesion,
        {leida.value(QStringLiteral("par_Planilla")), leida.value(QStringLiteral("par_Pdo")),
         leida.value(QStringLiteral("par_Pda")), leida.value(QStringLiteral("par_ParN"))});
}

// Here just the rowid arrives, so the four key fields are read from Parcelas. If the row does not
// appear, the plot is still counted but nobody is recorded as having loaded it.
void AnotarNoUbicada(Sesion& sesion, qint64 id) {
    Sumandos s;
    s.noUbicadas = 1;
    sumarGuardado(sesion, s);
    auto fila = sesion.conexionLocal.AbrirConsulta(
        QStringLiteral("SELECT par_Planilla, par_Pdo, par_Pda, par_ParN FROM Parcelas WHERE "
                       "rowid=?"),
        CBaseDatos::Instantanea, {id});
    if (fila->CantidadRegistros() > 0) {
        fila->MoverPrimero();
        anotarCarga(sesion, {fila->Valor(0), fila->Valor(1), fila->Valor(2), fila->Valor(3)});
    }
}

namespace {

// Adapts the load's notifications to the two functions above. It has no state, so one instance
// serves every session.
class Anotador final : public AnotadorCambios {
  public:
    void ParcelaGuardada(Sesion& sesion, const QVariantMap& antes, const QVariantMap&) override {
        AnotarGuardado(sesion, antes);
    }
    void ParcelaNoUbicada(Sesion& sesion, qint64 id, const QVariantMap&,
                          const QVariantMap&) override {
        AnotarNoUbicada(sesion, id);
    }
};

}  // namespace

AnotadorCambios& AnotadorTrabajo() {
    // Created on first use and kept until the program ends, so the reference can be registered and
    // held.
    static Anotador anotador;
    return anotador;
}

// Corrections do not enter: 90 loaded and 10 not located in 7200000 ms (2 hours) give 50 per hour.
double FilaEstadistica::parcelasPorHora() const {
    return s.msTrabajo > 0 ? (s.cargadas + s.noUbicadas) / horasTrabajo() : 0;
}

double FilaEstadistica::teclasPorHora() const {
    return s.msTrabajo > 0 ? s.teclas / horasTrabajo() : 0;
}

// The factor is a double so the division keeps its decimals: 3 errors in 6000 fields give 5.
double FilaEstadistica::erroresPor10000() const {
    return s.camposVerificados > 0 ? s.erroresOperador * 10000.0 / s.camposVerificados : 0;
}

// Adds the counters and not the rates, which are then computed from the totals; averaging daily
// rates would give a short day the same weight as a long one. dia, login and equipo stay empty,
// and the order by operator comes from the QMap.
QList<FilaEstadistica> TotalesPorOperador(const QList<FilaEstadistica>& filas) {
    QMap<QString, FilaEstadistica> porOperador;
    for (const FilaEstadistica& f : filas) {
        FilaEstadistica& t = porOperador[f.operador];
        t.operador = f.operador;
        t.s.cargadas += f.s.cargadas;
        t.s.noUbicadas += f.s.noUbicadas;
        t.s.correcciones += f.s.correcciones;
        t.s.teclas += f.s.teclas;
        t.s.msTrabajo += f.s.msTrabajo;
        t.s.msPausa += f.s.msPausa;
        t.s.camposVerificados += f.s.camposVerificados;
        t.s.erroresOperador += f.s.erroresOperador;
        t.s.erroresVerificador += f.s.erroresVerificador;
    }
    return porOperador.values();
}

// Tries steps 1, 2, 5, 10, 20... and keeps the first that covers the maximum in six intervals or
// fewer. For 23, step 1 needs 24 intervals, step 2 needs 12, and step 5 gives a top of 25 with 5.
// For 30, step 5 would reach 35 with 7 intervals, so it moves to step 10 and a top of 40.
EscalaEntera EscalaDeParcelas(qint64 maximo) {
    constexpr qint64 kIntervalos = 6;
    const qint64 m = std::max<qint64>(maximo, 0);
    for (qint64 potencia = 1;; potencia *= 10) {
        for (const qint64 factor : {1, 2, 5}) {
            const qint64 paso = factor * potencia;
            // The + 1 puts the top above m even when m is an exact multiple of the step.
            const qint64 tope = (m / paso + 1) * paso;
            if (tope / paso <= kIntervalos) {
                return {tope, paso};
            }
        }
    }
}

// Each operator's points keep the order of the rows, so these must come sorted by day, as
// LeerEstadisticas returns them. maximo is the highest of a single row, not the sum of the
// operators in a day.
CargaDiaria CargaPorDia(const QList<FilaEstadistica>& filas) {
    CargaDiaria c;
    for (const FilaEstadistica& f : filas) {
        const qint64 n = f.s.cargadas + f.s.noUbicadas;
        if (n == 0) {
            continue;
        }
        c.porOperador[f.operador] << qMakePair(f.dia, n);
        // A null date sorts before any valid one, so std::min without this check would leave desde
        // null.
        c.desde = c.desde.isValid() ? std::min(c.desde, f.dia) : f.dia;
        c.hasta = c.hasta.isValid() ? std::max(c.hasta, f.dia) : f.dia;
        c.maximo = std::max(c.maximo, n);
    }
    return c;
}

// The lot number is bound twice: with 0 the first condition holds for every row and the lots of
// one day are added together. max() picks one login and one equipo when the grouped rows differ.
QList<FilaEstadistica> LeerEstadisticas(Sesion& sesion, qint32 numero) {
    // Un recorrido con Sentencia: un año de veinte operadores son miles de filas.
    Sentencia consulta(
        sesion.conexionLocal,
        QStringLiteral(
            "SELECT operador, dia, sum(cargadas), sum(noUbicadas), sum(correcciones), "
            "sum(teclas), sum(msTrabajo), sum(msPausa), sum(camposVerificados), "
            "sum(erroresOperador), sum(erroresVerificador), max(login), max(equipo) FROM "
            "TrabajoOperador WHERE cuit=? "
            "AND (?=0 OR numero=?) GROUP BY dia, operador ORDER BY dia, operador"));
    consulta.valor(1, sesion.cuitActual.toDouble());
    consulta.entero(2, numero);
    consulta.entero(3, numero);
    QList<FilaEstadistica> filas;
    while (consulta.paso()) {
        FilaEstadistica f;
        f.operador = consulta.columna(0).toString();
        f.dia = QDate::fromString(consulta.columna(1).toString(), Qt::ISODate);
        // The order must be that of the sums in the SELECT, columns 2 to 10; swapping two would
        // mix counters without any error.
        qint64* destino[] = {
            &f.s.cargadas,          &f.s.noUbicadas, &f.s.correcciones,      &f.s.teclas,
            &f.s.msTrabajo,         &f.s.msPausa,    &f.s.camposVerificados, &f.s.erroresOperador,
            &f.s.erroresVerificador};
        for (int i = 0; i < 9; ++i) {
            *destino[i] = consulta.enteroGuardado(i + 2).value_or(0);
        }
        f.login = consulta.columna(11).toString();
        // The login is kept just when it says something the operator's name does not.
        if (f.login == f.operador) {
            f.login.clear();
        }
        f.equipo = consulta.columna(12).toString();
        filas << f;
    }
    return filas;
}

// Adds up the last seven days with attended plots, from all operators of the lot. Days without
// load do not lower the average: 3500 plots in 7 such days are 500 per day.
Proyeccion ProyectarFin(Sesion& sesion, qint32 numero) {
    Proyeccion p;
    CBaseDatos& base = sesion.conexionLocal;
    // Con la condición del índice parcial de las pendientes: se cuentan en el índice, sin leer
    // el millón de filas del lote.
    p.pendientes = base.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE cuit=? AND "
                                               "numero=? AND %1 AND par_Cargado=0")
                                    .arg(QLatin1String(kParcelasPendientes)),
                                {sesion.cuitActual.toDouble(), numero})
                       .toLongLong();
    auto ritmo = base.AbrirConsulta(
        QStringLiteral("SELECT count(*), sum(n) FROM (SELECT dia, sum(cargadas+noUbicadas) AS n "
                       "FROM TrabajoOperador WHERE cuit=? AND numero=? AND cargadas+noUbicadas>0 "
                       "GROUP BY dia ORDER BY dia DESC LIMIT 7) AS calix_q"),
        CBaseDatos::Instantanea, {sesion.cuitActual.toDouble(), numero});
    // An aggregate without GROUP BY returns a row even with no data; there the count is 0 and the
    // sum null, hence the check on dias.
    ritmo->MoverPrimero();
    const qint64 dias = ritmo->Valor(0).toLongLong();
    const QDate hoyDia = sesion.Ahora().date();
    if (dias > 0) {
        p.porDia = ritmo->Valor(1).toDouble() / static_cast<double>(dias);
    }
    // With nothing pending the end is today, even if there was never a pace to divide by.
    if (p.pendientes == 0) {
        p.fin = hoyDia;
    } else if (p.porDia > 0) {
        // A started day counts whole: 1050 pending at 500 per day are 2.1, so the end falls 3
        // calendar days from today.
        p.fin = hoyDia.addDays(static_cast<qint64>(std::ceil(p.pendientes / p.porDia)));
    }
    return p;
}

namespace {

QByteArray decimal(double valor) {
    // Coma decimal: la que lee una planilla con la configuración del país.
    return QByteArray::number(valor, 'f', 2).replace('.', ',');
}

}  // namespace

QByteArray EstadisticasCsv(const QList<FilaEstadistica>& filas) {
    QByteArray csv;
    const char* const titulos[] = {"Operador",
                                   "Día",
                                   "Parcelas",
                                   "No Ubicadas",
                                   "Correcciones",
                                   "Teclas",
                                   "Horas de Trabajo",
                                   "Horas de Pausa",
                                   "Parcelas por Hora",
                                   "Teclas por Hora",
                                   "Campos Verificados",
                                   "Errores del Operador",
                                   "Errores cada 10.000 Campos",
                                   "Errores del Verificador",
                                   "Login",
                                   "Equipo"};
    QList<QByteArray> campos;
    // Writes the gathered fields as one line and empties the list, so each row starts from
    // nothing. The headings go through here as well and get the same field treatment.
    const auto fila = [&] {
        for (qsizetype i = 0; i < campos.size(); ++i) {
            if (i > 0) {
                csv.append(kSeparadorCsv);
            }
            AgregarCampoCsv(csv, campos[i], CodificacionCsv::Utf8ConBom);
        }
        csv.append("\r\n");
        campos.clear();
    };
    for (const char* t : titulos) {
        campos << QByteArray(t);
    }
    fila();
    for (const FilaEstadistica& f : filas) {
        // The sixteen values follow the order of titulos; a new column has to go in both places. A
        // null day, as in the totals, comes out as an empty field.
        campos << f.operador.toUtf8() << f.dia.toString(Qt::ISODate).toUtf8()
               << QByteArray::number(f.s.cargadas) << QByteArray::number(f.s.noUbicadas)
               << QByteArray::number(f.s.correcciones) << QByteArray::number(f.s.teclas)
               << decimal(f.horasTrabajo()) << decimal(f.horasPausa())
               << decimal(f.parcelasPorHora()) << decimal(f.teclasPorHora())
               << QByteArray::number(f.s.camposVerificados)
               << QByteArray::number(f.s.erroresOperador) << decimal(f.erroresPor10000())
               << QByteArray::number(f.s.erroresVerificador) << f.login.toUtf8()
               << f.equipo.toUtf8();
        fila();
    }
    return csv;
}

}  // namespace supervision
