/*
 * Turns the findings of a quality analysis into something to read: a question shown before
 * generating, a CSV file and a list of text lines. AvisoAntesDeGenerar runs Analizar itself, while
 * the CSV and the summary work on a Resultado the caller already has, so neither touches the
 * database. GuardarCsv takes its bytes from TextoCsv and adds only the file handling. Both formats
 * follow the same order: streets, then duplicates, then values out of the ordinary.
 */
#include "quality/Calidad.h"

#include <QSaveFile>
#include <QSettings>
#include <cerrno>

#include "data/Sesion.h"
#include "services/CausaArchivo.h"
#include "services/ErrorBase.h"
#include "services/ErroresMotor.h"
#include "supervision/ExportaCsv.h"

// Lo que se informa de la revisión: el aviso antes de generar, el CSV y el resumen de calix-cli.
namespace calidad {

// An empty string means there is nothing to ask, either because the notice is off or because there
// are no findings. An ErrorBase thrown by Analizar is not caught here and reaches the caller.
QString AvisoAntesDeGenerar(Sesion& sesion) {
    QSettings config(sesion.Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
    // The setting is read before the analysis, so a folder that has not turned the notice on does
    // not pay for reading the whole lot. A missing key or a text that is not a number gives 0 and
    // leaves the notice off.
    if (config.value(QStringLiteral("Supervision/avisarCalidad")).toInt() != 1) {
        return {};
    }
    const Resultado r = Analizar(sesion);
    if (r.Abiertos() == 0) {
        return {};
    }
    return QStringLiteral(
               "La revisión de calidad de los domicilios tiene hallazgos abiertos:\r\n"
               "  %1 calles escritas de varias formas\r\n"
               "  %2 domicilios duplicados\r\n"
               "  %3 números, códigos postales o localidades fuera de lo común\r\n"
               "Se revisan con el botón Calidad (Alt+L).\r\n\r\n¿Genera igual?")
        .arg(r.calles.size())
        .arg(r.duplicados.size())
        .arg(r.fueraDeRango.size());
}

namespace {

// These names are values of the "tipo" column, written without accents, unlike the wording of
// TextoResumen. The switch has no default, so the final return covers only a value outside the
// enum.
QString nombreTipo(TipoHallazgo tipo) {
    switch (tipo) {
        case TipoHallazgo::Duplicado:
            return QStringLiteral("duplicado");
        case TipoHallazgo::Numero:
            return QStringLiteral("numero");
        case TipoHallazgo::Codigo:
            return QStringLiteral("codigo");
    }
    return {};
}

// Las columnas del encabezado; una fila de una calle deja vacías las de la parcela.
constexpr qsizetype kColumnasCsv = 14;

// Writes exactly kColumnasCsv fields however many it is given: value(i) yields an empty text past
// the end of the list. A street row brings 6 fields and gets 8 empty ones. A field beyond the
// fourteenth would be dropped silently, so a new column needs the constant, the heading and the
// rows changed together.
void agregarFila(QByteArray& csv, const QStringList& campos) {
    for (qsizetype i = 0; i < kColumnasCsv; ++i) {
        if (i > 0) {
            csv.append(supervision::kSeparadorCsv);
        }
        supervision::AgregarCampoCsv(csv, campos.value(i).toUtf8(),
                                     supervision::CodificacionCsv::Utf8ConBom);
    }
    csv.append("\r\n");
}

}  // namespace

QByteArray TextoCsv(const Resultado& r) {
    // The UTF-8 mark must be the first three bytes, ahead of the heading.
    QByteArray csv("\xEF\xBB\xBF");
    agregarFila(csv, QStringLiteral("tipo;grupo;partido;calle;parcelas;propuesta;planilla;"
                                    "partida;parcela;numero;medio;codigo_postal;localidad;"
                                    "detalle")
                         .split(u';'));
    // The number runs on across the three lists, so it is unique in the file. With 2 street
    // groups, the first duplicate is number 3. Rows that share a number belong to the same
    // finding: a street with 3 spellings takes 3 rows.
    int grupo = 0;
    for (const GrupoCalle& g : r.calles) {
        ++grupo;
        for (const Ortografia& o : g.ortografias) {
            agregarFila(csv, {g.probable ? QStringLiteral("probable") : QStringLiteral("calle"),
                              QString::number(grupo), QString::number(g.partido), o.calle,
                              QString::number(o.parcelas), g.propuesta()});
        }
    }
    for (const QList<Hallazgo>* lista : {&r.duplicados, &r.fueraDeRango}) {
        for (const Hallazgo& h : *lista) {
            ++grupo;
            for (const ParcelaHallada& p : h.parcelas) {
                // Each row stands for one parcel, hence the fixed "1" in "parcelas". The
                // "propuesta" column carries the most used form of the street, next to the form
                // stored in this parcel.
                agregarFila(csv, {nombreTipo(h.tipo), QString::number(grupo),
                                  QString::number(p.partido), p.calle, QStringLiteral("1"), h.calle,
                                  QString::number(p.planilla), QString::number(p.partida),
                                  QString::number(p.parcela), QString::number(p.numero),
                                  p.medio ? QStringLiteral("S") : QStringLiteral("N"),
                                  QString::number(p.codigoPostal), p.localidad, h.detalle});
            }
        }
    }
    return csv;
}

void GuardarCsv(const Resultado& resultado, const QString& ruta) {
    // A non-empty answer names what the path is instead of a regular file, and it is refused
    // before anything is created.
    const QString otraCosa = NoArchivoComun(ruta);
    if (!otraCosa.isEmpty()) {
        throw ErrorBase(ErroresMotor::SinPermiso,
                        QStringLiteral("No se puede escribir en '%1': es %2, no un archivo. Elija "
                                       "otro nombre.")
                            .arg(ruta, otraCosa));
    }
    const QByteArray csv = TextoCsv(resultado);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). Leaving this
    // function by an exception before that discards the temporary file and keeps the previous CSV.
    QSaveFile archivo(ruta);
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure;
    // the same is done before writing.
    errno = 0;
    if (!archivo.open(QIODevice::WriteOnly)) {
        throw ErrorBase(ErroresMotor::SinPermiso,
                        TextoFallaArchivo(QStringLiteral("crear"), ruta, CausaSistema(archivo)));
    }
    errno = 0;
    // A short write skips commit() through the short circuit, so an incomplete file never replaces
    // the old one.
    if (archivo.write(csv) != csv.size() || !archivo.commit()) {
        throw ErrorBase(ErroresMotor::ErrorDisco,
                        TextoFallaArchivo(QStringLiteral("escribir"), ruta, CausaSistema(archivo)));
    }
}

// The three headings with their counts appear even when a list is empty, so zero findings still
// gives three lines.
QStringList TextoResumen(const Resultado& r) {
    QStringList t;
    t << QStringLiteral("Calles escritas de varias formas: %1").arg(r.calles.size());
    for (const GrupoCalle& g : r.calles) {
        QStringList formas;
        for (const Ortografia& o : g.ortografias) {
            formas << QStringLiteral("\"%1\" (%2)").arg(o.calle).arg(o.parcelas);
        }
        t << QStringLiteral("  partido %1%2: %3")
                 .arg(g.partido)
                 .arg(g.probable ? QStringLiteral(", probable") : QString())
                 .arg(formas.join(QStringLiteral(", ")));
    }
    // Shared by both lists of findings. Sheet 3, partida 120, parcela 2 at CALLE 12 number 450 and
    // a half reads "3/120/2 CALLE 12 450 y 1/2 CP ...".
    const auto parcelas = [](const Hallazgo& h) {
        QStringList p;
        for (const ParcelaHallada& x : h.parcelas) {
            p << QStringLiteral("%1/%2/%3 %4 %5%6 CP %7 %8")
                     .arg(x.planilla)
                     .arg(x.partida)
                     .arg(x.parcela)
                     .arg(x.calle)
                     .arg(x.numero)
                     .arg(x.medio ? QStringLiteral(" y 1/2") : QString())
                     .arg(x.codigoPostal)
                     .arg(x.localidad);
        }
        return p;
    };
    t << QStringLiteral("Domicilios duplicados: %1").arg(r.duplicados.size());
    for (const Hallazgo& h : r.duplicados) {
        // Street and detail go in a single arg() call, which replaces both at once; a "%" followed
        // by a digit inside the street is then not taken as a place for the detail.
        t << QStringLiteral("  partido %1, %2: %3").arg(h.partido).arg(h.calle, h.detalle);
        for (const QString& p : parcelas(h)) {
            t << QStringLiteral("    ") + p;
        }
    }
    t << QStringLiteral("Fuera de lo común: %1").arg(r.fueraDeRango.size());
    for (const Hallazgo& h : r.fueraDeRango) {
        t << QStringLiteral("  partido %1, %2 (%3): %4")
                 .arg(h.partido)
                 .arg(h.calle,
                      h.tipo == TipoHallazgo::Numero ? QStringLiteral("número")
                                                     : QStringLiteral("código o localidad"),
                      h.detalle);
        for (const QString& p : parcelas(h)) {
            t << QStringLiteral("    ") + p;
        }
    }
    return t;
}

}  // namespace calidad
