/*
 * Command-line entry point: turns the arguments into one order for one CUIT, runs it on a session
 * and ends with 0, 1 or 2. correr checks the whole command line before it builds the session, so a
 * usage error ends without touching the database. Start-up then prepares the session, and a
 * function for the order does the work. Functions that depend on the lot selected in the session
 * first resolve it with existeLote and set it with elegirLote. Exceptions that nobody handles on
 * the way end in main, where arrancada decides the exit code.
 */
#include <fcntl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cstdio>

#include "backup/Respaldos.h"
#include "batches/ListaVaresta.h"
#include "batches/XmlPlanillas.h"
#include "cli/Consola.h"
#include "cli/OrdenCalidad.h"
#include "cli/OrdenPlanillas.h"
#include "cli/OrdenUsuarios.h"
#include "data/Lotes.h"
#include "data/Migracion.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "history/Historial.h"
#include "import/LectorLineas.h"
#include "output/Generacion.h"
#include "services/ErrorBase.h"
#include "startup/Arranque.h"
#include "supervision/ExportaCsv.h"
#include "supervision/Trabajo.h"

namespace {

// Exit codes of the process. Uso covers a malformed command line and also a start-up that fails;
// Fallo is for an order that was understood but could not be carried out.
enum Salida { Bien = 0, Fallo = 1, Uso = 2 };

const char* const kUso =
    "Uso: calix-cli [--carpeta CARPETA] [--sin-respaldo] CUIT ORDEN\n"
    "Órdenes:\n"
    "  varesta listar              un lote por línea: número, informado, última fecha y totales\n"
    "  varesta agregar N           agrega el lote N\n"
    "  varesta eliminar N          elimina el lote N con sus parcelas\n"
    "  importar N ARCHIVO          importa el archivo de parcelas en el lote N\n"
    "  generar N CARPETA           genera los resultados del lote N en CARPETA y escribe la\n"
    "                              ruta del paquete a transmitir\n"
    "  historial N [--operador NOMBRE] [--dia AAAA-MM-DD] [--tipo TIPO] [--latin1]\n"
    "                              el historial de cambios del lote N en CSV, del más nuevo al\n"
    "                              más viejo (también de un lote borrado); TIPO: carga,\n"
    "                              noubicada, deshacer, verificacion, unificacion, importacion,\n"
    "                              generacion, borrado;\n"
    "                              en UTF-8, o en ISO-8859-1 con --latin1\n"
    "  respaldar                   hace una copia de respaldo de Calix.mdb y escribe su ruta\n"
    "  restaurar ARCHIVO           reemplaza Calix.mdb por la copia ARCHIVO (antes copia la\n"
    "                              base actual)\n"
    "  exportar N ARCHIVO [--latin1]\n"
    "                              escribe las parcelas del lote N en ARCHIVO como CSV (UTF-8\n"
    "                              con marca; ISO-8859-1 con --latin1)\n"
    "  estadisticas [N]            el trabajo de cada operador por día, del lote N o de todos,\n"
    "                              como CSV\n"
    "  migrar [--al-archivo]       copia Calix.mdb de la carpeta a la base del servidor de\n"
    "                              Calix.ini, que debe estar vacía; con --al-archivo, la base\n"
    "                              del servidor a un Calix.mdb nuevo. Comprueba lo copiado y\n"
    "                              escribe una línea por lote (C.U.I.T., número, parcelas,\n"
    "                              resumen, ok) y una por tabla (nombre, filas, resumen, ok)\n"
    "  calidad N [--csv ARCHIVO]   las calles escritas de varias formas, los domicilios\n"
    "                              duplicados y lo fuera de lo común del lote N; con --csv,\n"
    "                              también en ARCHIVO (CSV con \";\", UTF-8)\n"
    "  calidad N unificar \"ORIGEN\" \"DESTINO\" [--partido P]\n"
    "                              pone DESTINO en lugar de ORIGEN en las parcelas sin enviar\n"
    "                              del lote N (del partido P o de todos)\n"
    "  planillas N                 las planillas del lote N en CSV (estado, persona, nota)\n"
    "  planillas N asignar|aprobar|devolver PLANILLA... [--a PERSONA] [--nota TEXTO]\n"
    "  usuarios                    los usuarios del servidor con su rol de Calix\n"
    "  usuarios asignar LOGIN operador|supervisor|ninguno\n"
    "                              da o quita el rol (un supervisor o el dueño de la base)\n"
    "CARPETA es la carpeta de la aplicación (por omisión, la del programa).\n"
    "--sin-respaldo: importar, generar y eliminar no hacen antes su copia de respaldo.\n";

// Prints the reason first, if there is one, and then the whole help. It returns the exit code so
// that callers can leave with "return uso(...)" in one step.
int uso(const QString& motivo = {}) {
    if (!motivo.isEmpty()) {
        EscribirError(motivo);
    }
    std::fputs(kUso, stderr);
    return Uso;
}

// Writes UTF-8 whatever the locale is, with line ends reduced to LF and one more added: "a\r\nb"
// comes out as "a\nb\n". The flush on each call lets a program reading through a pipe get the line
// at once.
void escribirSalida(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray u = (t + QLatin1Char('\n')).toUtf8();
    std::fwrite(u.constData(), 1, static_cast<size_t>(u.size()), stdout);
    std::fflush(stdout);
}

// Un número mal escrito es un error de uso; uno bien escrito de un lote que no existe (aunque no
// quepa en un número de lote) es una corrida fallida.
bool bienFormado(const QString& texto) {
    // The sign is allowed so that "-5" counts as well formed: most orders then answer that the lot
    // does not exist (1) instead of a usage error (2). Spaces are not accepted, which is why
    // callers trim the text first.
    static const QRegularExpression forma(QStringLiteral("^-?[0-9]+$"));
    return forma.match(texto).hasMatch();
}

int numeroMalo(const QString& texto) {
    return uso(QStringLiteral("El número de Varesta no es válido: ") + texto);
}

int loteInexistente(const QString& texto) {
    EscribirError(QStringLiteral("No existe el Varesta %1.").arg(texto));
    return Fallo;
}

// A number that does not fit, such as 99999999999, makes toInt fail, and the && skips the query.
// The count is limited to the current CUIT, so the same number under another one does not count.
// numero is written even when the answer is false; use it only after a true.
bool existeLote(Sesion& sesion, const QString& texto, qint32& numero) {
    bool ok = false;
    numero = texto.toInt(&ok);
    return ok && sesion.conexionLocal
                         .Escalar(QStringLiteral(
                                      "SELECT count(*) FROM Varesta WHERE cuit=? AND numero=?"),
                                  {sesion.cuitActual.toLongLong(), numero})
                         .toLongLong() > 0;
}

// The number is set before the condition because ArmarCondicion works from the session. Change
// both together through this function, or later calls could combine one lot's number with
// another's condition.
void elegirLote(Sesion& sesion, qint32 numero) {
    sesion.numeroActual = numero;
    sesion.condicionActual = ArmarCondicion(sesion);
}

// CalcularTotales receives only the session, so each lot has to be selected before its totals are
// asked for. The selection is put back to 0 at the end, so the last lot listed does not stay
// selected.
int listar(Sesion& sesion) {
    ListaVaresta lista(sesion);
    lista.Cargar(QString());
    for (const ListaVaresta::Fila& fila : lista.Filas()) {
        elegirLote(sesion, fila.numero);
        QStringList campos{QString::number(fila.numero), fila.informada, fila.ultimaFecha};
        for (qint64 total : CalcularTotales(sesion)) {
            campos << QString::number(total);
        }
        escribirSalida(campos.join(QLatin1Char('\t')));
    }
    elegirLote(sesion, 0);
    return Bien;
}

// Un archivo dado por argumento: la ruta que se abre y, si no es la misma, el nombre que ve el
// usuario.
struct ArchivoArgumento {
    QString ruta;
    QString nombre;
};

// Un nombre que no es UTF-8 (uno en ISO-8859-1 de otro sistema) no pasa por un QString sin
// perderse: el archivo se abre por sus bytes y se lee por su descriptor; el usuario lo ve en
// ISO-8859-1. Se abre sin esperar: una tubería no detiene el programa, la importación la rechaza.
ArchivoArgumento archivoDeArgumento(const QByteArray& crudo, const QString& texto) {
    // Made absolute here, while the current directory is still the user's. It serves as the path
    // to open when the text is faithful, and as the fallback when the raw name cannot be opened.
    const QString ruta = QDir::cleanPath(QFileInfo(texto).absoluteFilePath());
    // The text is enough when encoding it again gives the same bytes. The raw argument is empty
    // when correr could not match Qt's arguments with argv; then the text is all there is. nombre
    // stays empty because path and visible name are the same.
    if (crudo.isEmpty() || QFile::encodeName(texto) == crudo) {
        return {ruta, {}};
    }
    QStringList partes;
    // Each part of the path is decoded on its own, so one odd name does not spoil the rest. In
    // "datos/a\xF1o.txt", "datos" survives the round trip through UTF-8 and stays, while the
    // second part does not and is read as ISO-8859-1, giving "año.txt".
    for (const QByteArray& parte : crudo.split('/')) {
        const QString utf8 = QString::fromUtf8(parte);
        partes << (utf8.toUtf8() == parte ? utf8 : QString::fromLatin1(parte));
    }
    const QString nombre =
        QDir::cleanPath(QDir::current().absoluteFilePath(partes.join(QLatin1Char('/'))));
    // The raw name may be relative, so it has to be opened before start-up changes the current
    // directory. O_CLOEXEC keeps the descriptor from passing to a program started with exec.
    const int descriptor = ::open(crudo.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // No error is reported here: the check in importar gets the path and the visible name and
    // reports any problem it finds.
    if (descriptor < 0) {
        return {ruta, nombre};
    }
    // Descriptor 7 gives "/proc/self/fd/7". That path is valid only while the descriptor is open,
    // so it must not be closed before the import ends.
    return {QStringLiteral("/proc/self/fd/%1").arg(descriptor), nombre};
}

int importar(Sesion& sesion, const QString& lote, const ArchivoArgumento& archivo) {
    qint32 numero = 0;
    if (!existeLote(sesion, lote, numero)) {
        return loteInexistente(lote);
    }
    elegirLote(sesion, numero);
    // An empty text means that the file can be imported; otherwise it is the reason, shown before
    // the import begins.
    const QString problema = ArchivoNoImportable(archivo.ruta, archivo.nombre);
    if (!problema.isEmpty()) {
        sesion.mensajes->MostrarAdvertencia(problema);
        return Fallo;
    }
    ControlConsola control(sesion);
    const bool bien = control.Importar(archivo.ruta, archivo.nombre);
    // The results are printed whether or not the import went well; only the exit code tells the
    // two apart.
    escribirSalida(control.Resultados());
    return bien ? Bien : Fallo;
}

int generar(Sesion& sesion, const QString& lote, const QString& carpeta) {
    qint32 numero = 0;
    if (!existeLote(sesion, lote, numero)) {
        return loteInexistente(lote);
    }
    elegirLote(sesion, numero);
    // La generación hace los controles del botón "Xml" con la base tomada y dice por qué no
    // generó; Ctrl+C la cancela sin marcar nada.
    AvanceConsola avance;
    salida::OpcionesGeneracion opciones;
    // Only the address is stored, so avance has to live until GenerarResultados returns; being a
    // local of this function guarantees it.
    opciones.avance = &avance;
    opciones.seguirSinCopia = PreguntarCon(sesion.mensajes);
    // Con la aprobación exigida, las planillas que no van.
    const QString retenidas = AvisoPlanillasRetenidas(sesion);
    // This is only a notice: generation goes on after it.
    if (!retenidas.isEmpty()) {
        EscribirError(retenidas);
    }
    const salida::Generado generado = salida::GenerarResultados(sesion, carpeta, opciones);
    // The notices are shown before looking at hecho because they matter in both cases: on failure
    // they are the only explanation given here. The package path is printed only on success.
    MostrarAvisos(generado.avisos, sesion.mensajes, sesion.cajas);
    if (!generado.hecho) {
        return Fallo;
    }
    escribirSalida(generado.paquete);
    return Bien;
}

// Las opciones de "historial": filtros como los de la ventana.
struct PedidoHistorial {
    historial::Filtro filtro;
    bool latin1 = false;
};

bool leerPedidoHistorial(const QStringList& opciones, PedidoHistorial& p, QString& motivo) {
    // Maps the words accepted by --tipo to the history types. The keys must be in lower case,
    // because the value is lowered before the search: "Carga" finds "carga" and gives Captura.
    static const QHash<QString, historial::Tipo> tipos{
        {QStringLiteral("carga"), historial::Tipo::Captura},
        {QStringLiteral("noubicada"), historial::Tipo::NoUbicada},
        {QStringLiteral("deshacer"), historial::Tipo::Deshacer},
        {QStringLiteral("importacion"), historial::Tipo::Importacion},
        {QStringLiteral("generacion"), historial::Tipo::Generacion},
        {QStringLiteral("borrado"), historial::Tipo::BorradoLote},
        {QStringLiteral("verificacion"), historial::Tipo::Verificacion},
        {QStringLiteral("unificacion"), historial::Tipo::Unificacion},
        {QStringLiteral("planilla"), historial::Tipo::Planilla}};
    // --latin1 stands alone and the other options take the next argument as their value, whatever
    // it looks like: with "--operador --latin1" the operator is "--latin1". A repeated option
    // keeps its last value. p may be half filled when the result is false.
    for (int i = 0; i < opciones.size(); ++i) {
        const QString& o = opciones[i];
        if (o == QStringLiteral("--latin1")) {
            p.latin1 = true;
            continue;
        }
        // This check comes before the name is looked at, so the last argument gets the same
        // message whether it is unknown or lacks its value.
        if (i + 1 >= opciones.size()) {
            motivo = QStringLiteral("Opción desconocida o sin valor: ") + o;
            return false;
        }
        const QString v = opciones[++i];
        if (o == QStringLiteral("--operador")) {
            p.filtro.operador = v;
        } else if (o == QStringLiteral("--dia")) {
            // A date with the right shape but not in the calendar, such as 2023-02-30, gives an
            // invalid QDate and is rejected just below.
            p.filtro.dia = QDate::fromString(v, Qt::ISODate);
            if (!p.filtro.dia.isValid()) {
                motivo = QStringLiteral("El día no es válido (AAAA-MM-DD): ") + v;
                return false;
            }
        } else if (o == QStringLiteral("--tipo")) {
            if (!tipos.contains(v.toLower())) {
                motivo = QStringLiteral("El tipo no es válido: ") + v;
                return false;
            }
            p.filtro.tipo = static_cast<int>(tipos.value(v.toLower()));
        } else {
            motivo = QStringLiteral("Opción desconocida: ") + o;
            return false;
        }
    }
    return true;
}

// El historial sigue aunque el lote se haya borrado: no se pide que exista.
int mostrarHistorial(Sesion& sesion, qint32 numero, const PedidoHistorial& p) {
    // Lines gather in this buffer and go out in blocks, so a long history is neither held whole in
    // memory nor written line by line.
    QByteArray bloque;
    const auto volcar = [&] {
        std::fwrite(bloque.constData(), 1, static_cast<size_t>(bloque.size()), stdout);
        bloque.clear();
    };
    historial::EscribirCsv(sesion.conexionLocal, sesion.cuitActual.toLongLong(), numero, p.filtro,
                           [&](const QString& linea) {
                               // Lo que no entra en ISO-8859-1 sale como "?", como en Latin1.
                               bloque += (p.latin1 ? linea.toLatin1() : linea.toUtf8());
                               bloque += "\n";
                               // The limit is 65536 bytes and is checked after adding a line, so a
                               // block can exceed it by part of that line. What is left below the
                               // limit goes out with the volcar call after the loop of lines ends.
                               if (bloque.size() > (1 << 16)) {
                                   volcar();
                               }
                           });
    volcar();
    std::fflush(stdout);
    return Bien;
}

// The lot travels as an argument, so the session's selection is not touched. An exception from the
// export goes up to main, which ends with 1.
int exportar(Sesion& sesion, const QString& lote, const QString& ruta, bool latin1) {
    qint32 numero = 0;
    if (!existeLote(sesion, lote, numero)) {
        return loteInexistente(lote);
    }
    supervision::ExportarCsv(
        sesion, numero, ruta,
        latin1 ? supervision::CodificacionCsv::Latin1 : supervision::CodificacionCsv::Utf8ConBom);
    return Bien;
}

int estadisticas(Sesion& sesion, const QString& lote) {
    // Without a lot, numero stays at 0 and the statistics cover all the lots. With one, the lot
    // must exist.
    qint32 numero = 0;
    if (!lote.isEmpty() && !existeLote(sesion, lote, numero)) {
        return loteInexistente(lote);
    }
    const QByteArray csv =
        supervision::EstadisticasCsv(supervision::LeerEstadisticas(sesion, numero));
    // The CSV goes out as its bytes are, without the line-end change or the extra line that
    // escribirSalida would add.
    std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
    std::fflush(stdout);
    return Bien;
}

int respaldar(Sesion& sesion) {
    const respaldo::Resultado r = respaldo::Respaldos(sesion).Tomar(respaldo::Motivo::Pedido);
    if (!r.hecho) {
        EscribirError(r.error);
        return Fallo;
    }
    // A notice does not make the copy fail: the path is still printed and the exit code is 0.
    if (!r.aviso.isEmpty()) {
        EscribirError(r.aviso);
    }
    escribirSalida(QDir::toNativeSeparators(r.ruta));
    return Bien;
}

int restaurar(Sesion& sesion, const QString& archivo) {
    const respaldo::Resultado r = respaldo::Respaldos(sesion).Restaurar(archivo);
    if (!r.hecho) {
        EscribirError(r.error);
        return Fallo;
    }
    // On success, r.ruta is where the replaced database was kept, not the file that was restored.
    EscribirError(QStringLiteral("Base restaurada. La anterior quedó en ") +
                  QDir::toNativeSeparators(r.ruta));
    // Packages in the result add a warning after the restore, but the order still ends well.
    if (!r.paquetes.isEmpty()) {
        EscribirError(respaldo::TextoPaquetesPosteriores(r.paquetes));
    }
    return Bien;
}

int migrar(Sesion& sesion, bool alArchivo) {
    const migracion::Resultado r =
        alArchivo ? migracion::AlArchivo(sesion) : migracion::AlServidor(sesion);
    // The lines are printed once the whole migration has returned, so an exception during it
    // leaves none of them. Only the first 16 characters of each summary are shown, enough to
    // compare two runs by eye.
    for (const migracion::LoteMigrado& l : r.lotes) {
        escribirSalida(QStringLiteral("%1\t%2\t%3\t%4\tok")
                           .arg(l.cuit)
                           .arg(l.numero)
                           .arg(l.parcelas)
                           .arg(QString::fromLatin1(l.resumen.left(16))));
    }
    for (const migracion::TablaMigrada& t : r.tablas) {
        escribirSalida(QStringLiteral("%1\t%2\t%3\tok")
                           .arg(t.nombre)
                           .arg(t.filas)
                           .arg(QString::fromLatin1(t.resumen.left(16))));
    }
    EscribirError(QStringLiteral("Migración comprobada: de %1 a %2.").arg(r.origen, r.destino));
    return Bien;
}

// arrancada goes by reference and not in the result because main needs it when an exception cuts
// this function short.
int correr(int argc, char* argv[], bool& arrancada) {
    // Los argumentos como llegaron, antes de que Qt los pase a texto.
    QList<QByteArray> crudos;
    for (int i = 0; i < argc; ++i) {
        crudos << QByteArray(argv[i]);
    }
    QCoreApplication aplicacion(argc, argv);
    const QStringList todos = QCoreApplication::arguments();
    // QCoreApplication can take options of its own out of the list, and then positions no longer
    // match. Without the raw bytes crudo gives an empty array, and archivoDeArgumento works from
    // the text.
    if (todos.size() != crudos.size()) {
        crudos.clear();
    }
    QStringList args = todos.mid(1);
    QString carpeta = QCoreApplication::applicationDirPath();
    // The two general options are looked for only at the front and in this order: --carpeta first,
    // then --sin-respaldo. After the CUIT they would be taken as part of the order.
    if (!args.isEmpty() && args.first() == QStringLiteral("--carpeta")) {
        if (args.size() < 2) {
            return uso(QStringLiteral("Falta la carpeta de la aplicación."));
        }
        // Fixed as an absolute path now, before start-up changes the current directory.
        carpeta = QFileInfo(args[1]).absoluteFilePath();
        args = args.mid(2);
    }
    bool respaldarAntes = true;
    if (!args.isEmpty() && args.first() == QStringLiteral("--sin-respaldo")) {
        respaldarAntes = false;
        args = args.mid(1);
    }
    if (args.size() < 2) {
        return uso();
    }
    const QString cuit = args[0];
    const QString orden = args[1];
    const QStringList resto = args.mid(2);
    // El argumento i de resto como llegó.
    const auto crudo = [&](qsizetype i) { return crudos.value(todos.size() - resto.size() + i); };
    QString lote;
    QString ruta;
    ArchivoArgumento origen;
    // From here to the session only the form of each order is checked. The dispatch further down
    // indexes resto and converts numbers without checking again, so a new order needs its checks
    // in this chain.
    if (orden == QStringLiteral("varesta")) {
        const QString sub = resto.value(0);
        if (!((sub == QStringLiteral("listar") && resto.size() == 1) ||
              ((sub == QStringLiteral("agregar") || sub == QStringLiteral("eliminar")) &&
               resto.size() == 2))) {
            return uso();
        }
        // For "listar" there is no second argument and value gives an empty text, so the number
        // check is skipped. The error quotes the argument as typed, not the trimmed one.
        lote = resto.value(1).trimmed();
        if (sub != QStringLiteral("listar") && !bienFormado(lote)) {
            return numeroMalo(resto[1]);
        }
    } else if (orden == QStringLiteral("importar") || orden == QStringLiteral("generar")) {
        if (resto.size() != 2) {
            return uso();
        }
        lote = resto[0].trimmed();
        if (!bienFormado(lote)) {
            return numeroMalo(resto[0]);
        }
        // El arranque cambia la carpeta actual: la ruta se fija antes (una carpeta, sin
        // separador al final).
        ruta = QDir::cleanPath(QFileInfo(resto[1]).absoluteFilePath());
        if (orden == QStringLiteral("importar")) {
            origen = archivoDeArgumento(crudo(1), resto[1]);
        }
    } else if (orden == QStringLiteral("historial")) {
        if (resto.isEmpty()) {
            return uso();
        }
        lote = resto[0].trimmed();
        if (!bienFormado(lote)) {
            return numeroMalo(resto[0]);
        }
        // Del historial de un lote borrado no queda el lote: el número sólo tiene que poder ser
        // el de uno.
        bool cabe = false;
        // Here a number that does not fit is a usage error (2), unlike in the orders that look the
        // lot up. This check is also what lets the later toInt go without its own.
        const int numero = lote.toInt(&cabe);
        if (!cabe || numero < kNumeroLoteMinimo || numero > kNumeroLoteMaximo) {
            return uso(QStringLiteral("El número de Varesta debe estar entre %1 y %2: %3")
                           .arg(kNumeroLoteMinimo)
                           .arg(kNumeroLoteMaximo)
                           .arg(resto[0]));
        }
    } else if (orden == QStringLiteral("respaldar")) {
        if (!resto.isEmpty()) {
            return uso();
        }
    } else if (orden == QStringLiteral("restaurar")) {
        if (resto.size() != 1) {
            return uso();
        }
        ruta = QDir::cleanPath(QFileInfo(resto[0]).absoluteFilePath());
    } else if (orden == QStringLiteral("exportar")) {
        // The third argument can only be --latin1, so the dispatch needs just the count of
        // arguments to know the encoding.
        const bool conOpcion = resto.size() == 3 && resto[2] == QStringLiteral("--latin1");
        if (resto.size() != 2 && !conOpcion) {
            return uso();
        }
        lote = resto[0].trimmed();
        if (!bienFormado(lote)) {
            return numeroMalo(resto[0]);
        }
        ruta = QFileInfo(resto[1]).absoluteFilePath();
    } else if (orden == QStringLiteral("estadisticas")) {
        if (resto.size() > 1) {
            return uso();
        }
        // A missing argument and one made only of spaces both end up empty, which means all the
        // lots.
        lote = resto.value(0).trimmed();
        if (!lote.isEmpty() && !bienFormado(lote)) {
            return numeroMalo(resto[0]);
        }
    } else if (orden == QStringLiteral("calidad") || orden == QStringLiteral("planillas")) {
        if (resto.isEmpty()) {
            return uso();
        }
        lote = resto[0].trimmed();
        if (!bienFormado(lote)) {
            return numeroMalo(resto[0]);
        }
    } else if (orden == QStringLiteral("migrar")) {
        if (!(resto.isEmpty() ||
              (resto.size() == 1 && resto[0] == QStringLiteral("--al-archivo")))) {
            return uso();
        }
    } else if (orden != QStringLiteral("usuarios")) {
        return uso(QStringLiteral("Orden desconocida: ") + orden);
    }
    // The options of each order are parsed in a second round, still before the session exists, so
    // a bad one also ends with 2 and without opening anything.
    PedidoUsuarios pedidoUsuarios;
    if (orden == QStringLiteral("usuarios")) {
        QString motivo;
        if (!LeerPedidoUsuarios(resto, pedidoUsuarios, motivo)) {
            return uso(motivo);
        }
    }
    PedidoHistorial pedidoHistorial;
    if (orden == QStringLiteral("historial")) {
        QString motivo;
        if (!leerPedidoHistorial(resto.mid(1), pedidoHistorial, motivo)) {
            return uso(motivo);
        }
    }

    PedidoCalidad pedidoCalidad;
    if (orden == QStringLiteral("calidad")) {
        QString motivo;
        if (!LeerPedidoCalidad(resto.mid(1), pedidoCalidad, motivo)) {
            return uso(motivo);
        }
    }

    PedidoPlanillas pedidoPlanillas;
    if (orden == QStringLiteral("planillas")) {
        QString motivo;
        if (!LeerPedidoPlanillas(resto.mid(1), pedidoPlanillas, motivo)) {
            return uso(motivo);
        }
    }

    if (orden == QStringLiteral("importar") || orden == QStringLiteral("generar")) {
        // Un Ctrl+C temprano también cancela la corrida en vez de cortar el proceso.
        AtenderInterrupcion();
    }
    // The session keeps pointers to these two objects. They are declared before it so that they
    // are destroyed after it; keep that order.
    MensajesConsola mensajes;
    CajaConsola cajas;
    Sesion sesion(carpeta);
    sesion.respaldarAntes = respaldarAntes;
    sesion.mensajes = &mensajes;
    sesion.cajas = &cajas;
    // Sin servidor en Calix.ini no hay a dónde migrar; el arranque crearía Calix.mdb.
    if (orden == QStringLiteral("migrar") && !sesion.motorLocal->EsquemaCompartido() &&
        sesion.motorDesconocido.isEmpty()) {
        // This is Fallo and not Uso because the command line was right. A session with
        // motorDesconocido filled does not stop here and goes on to start-up.
        EscribirError(migracion::kSinServidor);
        return Fallo;
    }
    OpcionesArranque opciones;
    // Los números y fechas de la importación no dependen de la configuración del proceso.
    opciones.verificarRegional = false;
    Avisos avisos;
    const bool arranco = EjecutarArranque(sesion, cuit, opciones, avisos);
    // Shown before looking at the result: a start-up that succeeds can also leave notices.
    MostrarAvisos(avisos, sesion.mensajes, sesion.cajas);
    if (!arranco) {
        // Con Calix.mdb dañada la restauración es justo lo que hace falta.
        if (orden == QStringLiteral("restaurar") && sesion.baseDanada) {
            // Set before restoring so that an exception in RestaurarDanada ends with 1, as in a
            // normal run, and not with 2 as a failed start-up.
            arrancada = true;
            const respaldo::Resultado r = respaldo::Respaldos(sesion).RestaurarDanada(ruta);
            EscribirError(r.hecho ? QStringLiteral("Base restaurada. La dañada quedó en ") +
                                        QDir::toNativeSeparators(r.ruta)
                                  : r.error);
            return r.hecho ? Bien : Fallo;
        }
        // A failed start-up shares code 2 with usage errors, so that 1 means that the order itself
        // failed.
        return Uso;
    }
    // From this line on, an exception that reaches main ends with 1.
    arrancada = true;

    if (orden == QStringLiteral("respaldar")) {
        return respaldar(sesion);
    }
    if (orden == QStringLiteral("restaurar")) {
        return restaurar(sesion, ruta);
    }
    if (orden == QStringLiteral("importar")) {
        return importar(sesion, lote, origen);
    }
    if (orden == QStringLiteral("generar")) {
        return generar(sesion, lote, ruta);
    }
    if (orden == QStringLiteral("historial")) {
        return mostrarHistorial(sesion, lote.toInt(), pedidoHistorial);
    }
    if (orden == QStringLiteral("exportar")) {
        return exportar(sesion, lote, ruta, resto.size() == 3);
    }
    if (orden == QStringLiteral("estadisticas")) {
        return estadisticas(sesion, lote);
    }
    if (orden == QStringLiteral("migrar")) {
        return migrar(sesion, !resto.isEmpty());
    }
    if (orden == QStringLiteral("usuarios")) {
        return CorrerUsuarios(sesion, pedidoUsuarios);
    }
    if (orden == QStringLiteral("calidad") || orden == QStringLiteral("planillas")) {
        // Both orders work on the lot selected in the session, so it is looked up and selected
        // here, once for the two.
        qint32 numero = 0;
        if (!existeLote(sesion, lote, numero)) {
            return loteInexistente(lote);
        }
        elegirLote(sesion, numero);
        return orden == QStringLiteral("calidad") ? CorrerCalidad(sesion, pedidoCalidad)
                                                  : CorrerPlanillas(sesion, pedidoPlanillas);
    }
    // Only "varesta" gets this far, and its subcommand was checked above, so resto[0] exists and
    // is listar, agregar or eliminar.
    const QString sub = resto[0];
    if (sub == QStringLiteral("listar")) {
        return listar(sesion);
    }
    if (sub == QStringLiteral("agregar")) {
        QString criterio;
        Avisos fallo;
        // The lot goes as text and not as a number. A refusal comes back in fallo and is shown
        // before leaving with 1.
        if (!AgregarVaresta(sesion, lote, criterio, fallo)) {
            MostrarAvisos(fallo, sesion.mensajes, sesion.cajas);
            return Fallo;
        }
        return Bien;
    }
    // What remains is "eliminar". The lot is looked up before the backup, so a number that does
    // not exist leaves no copy behind.
    qint32 numero = 0;
    if (!existeLote(sesion, lote, numero)) {
        return loteInexistente(lote);
    }
    respaldo::Previa copia = respaldo::Respaldos(sesion).AntesDeOperar(
        respaldo::Motivo::Borrado, PreguntarCon(sesion.mensajes));
    MostrarAvisos(copia.TomarAvisos(), sesion.mensajes, sesion.cajas);
    // If the step before the operation does not allow going on, nothing is deleted. Its notices
    // have already been shown.
    if (!copia) {
        return Fallo;
    }
    // Lo que diga la copia al terminar sale después del borrado, como termine.
    const auto avisarCopia =
        qScopeGuard([&] { MostrarAvisos(copia.Cerrar(), sesion.mensajes, sesion.cajas); });
    // The error is caught here and not in main because of the order of the messages: the guard
    // runs when this function is left, so an exception going up to main would show the copy's
    // notices first and the error after them.
    try {
        BorrarPorCuitNumero(sesion, sesion.cuitActual, numero);
    } catch (const ErrorBase& e) {
        sesion.mensajes->MostrarError(e.descripcion());
        return Fallo;
    }
    return Bien;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Ninguna excepción sale del programa: se dice en castellano qué pasó y se sale con 1 si la
    // corrida ya había empezado, con 2 si falló el arranque.
    bool arrancada = false;
    // Handlers are tried in order, so ErrorBase has to stay first to show its own description. The
    // last one catches what does not derive from std::exception.
    try {
        return correr(argc, argv, arrancada);
    } catch (const ErrorBase& e) {
        EscribirError(e.descripcion());
    } catch (const std::exception& e) {
        // what() is read in the system's local encoding, not as UTF-8.
        EscribirError(QStringLiteral("Error inesperado: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        EscribirError(QStringLiteral("Error inesperado."));
    }
    return arrancada ? Fallo : Uso;
}
