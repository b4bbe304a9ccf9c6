/*
 * Works out which folders a destination window can offer, which one to propose and whether a
 * previous output already sits there. Paths go through SinSeparadorFinal before being compared,
 * stored or returned as a proposal, so that equal folders give equal text. The proposal has two
 * sources: CarpetaRecordada reads back what RecordarCarpeta stored under the session's C.U.I.T.,
 * and CarpetaPorDefecto builds a folder under the application's own and creates it if needed.
 * Nothing is kept in memory between calls; the disk and the settings file hold the state.
 */
#include "output/RutaXml.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <algorithm>

#include "data/Sesion.h"

namespace rutaxml {

namespace {

const QChar kRetorno = QLatin1Char('\r');

// Calix.ini: la configuración de la aplicación, en su carpeta.
QString claveDestino(const Sesion& sesion) {
    return QStringLiteral("Destino/") + sesion.cuitActual;
}

}  // namespace

// The order is fixed: "/" first, then the personal folder, then the volumes sorted by path.
// Volumes are gathered in a list of their own so that the sort leaves the first entries in place.
QList<Lugar> LugaresDelEquipo() {
    QList<Lugar> lugares{{QStringLiteral("/"), QStringLiteral("/")}};
    const QString personal = SinSeparadorFinal(QDir::homePath());
    if (personal != QLatin1String("/") && QFileInfo(personal).isDir()) {
        lugares << Lugar{QStringLiteral("Carpeta personal (%1)").arg(personal), personal};
    }
    QList<Lugar> volumenes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString raiz = SinSeparadorFinal(v.rootPath());
        // Los montajes de un solo archivo (comunes en contenedores) no son lugares.
        if (!v.isValid() || !QFileInfo(raiz).isDir()) {
            continue;
        }
        // Both lists are searched because a volume may be mounted on "/" or on the personal
        // folder, already in the first list, or appear twice among the mounts.
        const bool repetido = std::any_of(lugares.cbegin(), lugares.cend(),
                                          [&](const Lugar& l) { return l.ruta == raiz; }) ||
                              std::any_of(volumenes.cbegin(), volumenes.cend(),
                                          [&](const Lugar& l) { return l.ruta == raiz; });
        if (repetido) {
            continue;
        }
        const QString nombre = v.name();
        volumenes << Lugar{nombre.isEmpty() ? raiz : QStringLiteral("%1 (%2)").arg(nombre, raiz),
                           raiz};
    }
    std::sort(volumenes.begin(), volumenes.end(),
              [](const Lugar& a, const Lugar& b) { return a.ruta < b.ruta; });
    return lugares + volumenes;
}

int LugarDeCarpeta(const QList<Lugar>& lugares, const QString& carpeta) {
    const QString c = SinSeparadorFinal(carpeta);
    int elegido = -1;
    for (int i = 0; i < lugares.size(); ++i) {
        const QString r = SinSeparadorFinal(lugares[i].ruta);
        // The slash added to r makes the match stop at a whole folder name: "/media/usb" covers
        // "/media/usb/xml" but not "/media/usb2". "/" is tested apart, since adding a slash would
        // give "//".
        const bool abarca = c == r || r == QLatin1String("/") || c.startsWith(r + QLatin1Char('/'));
        // For "/media/usb/xml", both "/" and "/media/usb" match and the longer one wins. On equal
        // length the earlier index stays.
        if (abarca && (elegido < 0 || r.size() > SinSeparadorFinal(lugares[elegido].ruta).size())) {
            elegido = i;
        }
    }
    return elegido;
}

// On a Unix folder, read permission lets its names be listed and execute permission lets it be
// entered, so both are required.
bool LugarLegible(const QString& ruta) {
    const QFileInfo info(ruta);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QString AvisoLugarIlegible(const QString& ruta) {
    return QStringLiteral("No se puede tener acceso a la unidad ") + ruta + QLatin1Char('.') +
           kRetorno + QStringLiteral("El dispositivo no está listo.");
}

QStringList SubCarpetas(const QString& carpeta) {
    return QDir(carpeta).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                   QDir::Name | QDir::IgnoreCase);
}

QString SinSeparadorFinal(const QString& ruta) {
    return ruta.isEmpty() ? ruta : QDir::cleanPath(ruta);
}

QString CarpetaPorDefecto(const Sesion& sesion, QString& error) {
    error.clear();
    const QString ruta =
        SinSeparadorFinal(sesion.carpetaAplicacion + QLatin1Char('/') + sesion.cuitActual);
    const QFileInfo info(ruta);
    if (info.isDir()) {
        return ruta;
    }
    // exists() follows links and is false for a broken one, so isSymLink() is needed to detect
    // that the name is taken.
    if (info.exists() || info.isSymLink()) {
        error = QStringLiteral("No se puede usar la carpeta ") + ruta +
                QStringLiteral(": hay un archivo con ese nombre.");
        return {};
    }
    // mkdir creates just the last level, so the application folder must already exist.
    if (!QDir().mkdir(ruta)) {
        error = QStringLiteral("No se pudo crear la carpeta ") + ruta + QLatin1Char('.');
        return {};
    }
    return ruta;
}

// Aparte de Calix.ini: la configuración la escribe quien instala y no se reescribe al usar.
namespace {
const char* const kArchivoDestinos = "Destinos.ini";
}

QString CarpetaRecordada(const Sesion& sesion) {
    if (sesion.carpetaAplicacion.isEmpty() || sesion.cuitActual.isEmpty()) {
        return {};
    }
    const QSettings config(sesion.Ruta(QString::fromLatin1(kArchivoDestinos)),
                           QSettings::IniFormat);
    const QString carpeta = config.value(claveDestino(sesion)).toString();
    // A folder deleted or unmounted since it was stored counts as not remembered.
    return !carpeta.isEmpty() && QFileInfo(carpeta).isDir() ? SinSeparadorFinal(carpeta)
                                                            : QString();
}

void RecordarCarpeta(const Sesion& sesion, const QString& carpeta) {
    if (sesion.carpetaAplicacion.isEmpty() || sesion.cuitActual.isEmpty()) {
        return;
    }
    QSettings config(sesion.Ruta(QString::fromLatin1(kArchivoDestinos)), QSettings::IniFormat);
    config.setValue(claveDestino(sesion), SinSeparadorFinal(carpeta));
    config.sync();
}

// With the period empty the two separators stay side by side: for 123 the name is "CUIT 123 -  -
// ORIG.zip", with two blanks between the dashes.
QString NombreSalidaAnterior(const QString& cuit) {
    const QString periodo;  // sin período: vacío
    return QStringLiteral("CUIT ") + cuit + QStringLiteral(" - ") + periodo +
           QStringLiteral(" - ") + QStringLiteral("ORIG") + QStringLiteral(".zip");
}

// Hidden files count too. A folder that does not exist lists nothing and gives false.
bool HaySalidaAnterior(const QString& carpeta, const QString& cuit) {
    // El mismo nombre con otras mayúsculas es el mismo archivo.
    return !QDir(carpeta)
                .entryList({NombreSalidaAnterior(cuit)}, QDir::Files | QDir::Hidden)
                .isEmpty();
}

QString PreguntaSobreescribir() {
    return QStringLiteral("Ya se generó un archivo de salida para esta DDJJ.") + kRetorno +
           QStringLiteral("¿Desea sobreescribirlo?");
}

}  // namespace rutaxml
