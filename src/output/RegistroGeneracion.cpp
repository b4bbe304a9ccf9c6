#include "output/RegistroGeneracion.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>

#include "output/Archivos.h"
#include "output/FallaSalida.h"
#include "services/CBaseDatos.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"

namespace salida {

namespace {

// Momento de arranque del proceso (campo 22 de /proc/<pid>/stat): con el número distingue un
// proceso de otro que reusó su número. Vacío si el proceso no existe.
QString arranqueDe(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray linea = stat.readAll();
    // El nombre del programa va entre paréntesis y puede tener blancos.
    const qsizetype cierre = linea.lastIndexOf(')');
    const QList<QByteArray> campos = linea.mid(cierre + 2).split(' ');
    return campos.size() > 19 ? QString::fromLatin1(campos[19]) : QString();
}

struct Fila {
    QString proceso;
    QString carpeta;
    QString archivo;
    bool enviado = false;
};

// Borra un archivo registrado; la carpeta de paso de zip, con lo que zip dejó adentro.
void quitar(const QString& carpeta, const QString& nombre, QStringList& borrados) {
    const QString ruta = QDir(carpeta).filePath(nombre);
    const QFileInfo info(ruta);
    if (info.isDir() && !info.isSymLink()) {
        if (nombre.startsWith(QLatin1String(kPrefijoPasoZip)) && QDir(ruta).removeRecursively()) {
            borrados << ruta;
        }
        return;
    }
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    QFile archivo(ruta);
    if (!archivo.remove()) {
        throw FallaSalida(TextoFallaArchivo(QStringLiteral("borrar"), ruta, CausaSistema(archivo)) +
                          QStringLiteral(" Lo dejó una generación que no terminó."));
    }
    borrados << ruta;
}

void registrar(CBaseDatos& base, const Corrida& c, const QString& proceso,
               const QStringList& nombres, bool enviado) {
    Sentencia fila(base, QStringLiteral("INSERT INTO GeneracionEnCurso (cuit, numero, proceso, "
                                        "carpeta, archivo, enviado) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const QString& nombre : nombres) {
        fila.entero(1, c.cuit.toLongLong());
        fila.entero(2, c.numero);
        fila.texto(3, proceso);
        fila.texto(4, c.carpeta);
        fila.texto(5, nombre);
        fila.entero(6, enviado ? 1 : 0);
        fila.ejecutar();
    }
}

}  // namespace

QString IdentidadProceso() {
    const qint64 pid = ::getpid();
    return QStringLiteral("%1 %2 %3")
        .arg(pid)
        .arg(arranqueDe(pid), QString::fromLatin1(QSysInfo::bootUniqueId()));
}

bool ProcesoEnCurso(const QString& identidad) {
    if (identidad == IdentidadProceso()) {
        return false;
    }
    const QStringList partes = identidad.split(QLatin1Char(' '));
    if (partes.size() != 3 || partes[2] != QString::fromLatin1(QSysInfo::bootUniqueId())) {
        return false;
    }
    const QString arranque = arranqueDe(partes[0].toLongLong());
    return !arranque.isEmpty() && arranque == partes[1];
}

Restos ResolverCorridasCortadas(CBaseDatos& base) {
    Restos r;
    QMap<QString, QList<Fila>> porProceso;
    {
        Sentencia filas(base, QStringLiteral("SELECT proceso, carpeta, archivo, enviado FROM "
                                             "GeneracionEnCurso ORDER BY rowid"));
        while (filas.paso()) {
            Fila f{filas.columna(0).toString(), filas.columna(1).toString(),
                   filas.columna(2).toString(), filas.columna(3).toInt() != 0};
            porProceso[f.proceso] << f;
        }
    }
    for (auto i = porProceso.cbegin(); i != porProceso.cend(); ++i) {
        if (ProcesoEnCurso(i.key())) {
            for (const Fila& f : i.value()) {
                if (!r.enCurso.contains(f.carpeta)) {
                    r.enCurso << f.carpeta;
                }
            }
            continue;
        }
        // Una carpeta fuera de alcance (un disco quitado, una red caída) espera a volver: sin ver
        // sus archivos no se puede borrar ni nombrar nada, y olvidarla dejaría un paquete
        // confirmado sin su nombre.
        QStringList resueltas;
        for (const Fila& f : i.value()) {
            if (!QFileInfo(f.carpeta).isDir()) {
                continue;
            }
            if (f.enviado) {
                // Confirmado con sus marcas: sólo le faltaba el nombre final.
                const QString temporal = QString::fromLatin1(kZipTemporal);
                if (!NombreEnCarpeta(f.carpeta, temporal).isEmpty() &&
                    EntradaEnCarpeta(f.carpeta, f.archivo).isEmpty()) {
                    Renombrar(f.carpeta, temporal, f.archivo);
                    AsegurarEnDisco(QDir(f.carpeta).filePath(f.archivo));
                    r.completados << QDir(f.carpeta).filePath(f.archivo);
                }
            } else {
                quitar(f.carpeta, f.archivo, r.borrados);
            }
            if (!resueltas.contains(f.carpeta)) {
                resueltas << f.carpeta;
            }
        }
        Sentencia borrar(
            base, QStringLiteral("DELETE FROM GeneracionEnCurso WHERE proceso=? AND carpeta=?"));
        for (const QString& carpeta : resueltas) {
            borrar.texto(1, i.key());
            borrar.texto(2, carpeta);
            borrar.ejecutar();
        }
    }
    return r;
}

Restos RecuperarGeneraciones(CBaseDatos& base) noexcept {
    try {
        // Sin filas no se toma el candado, que puede tener otro programa.
        if (base.Escalar(QStringLiteral("SELECT count(*) FROM GeneracionEnCurso")).toLongLong() ==
            0) {
            return {};
        }
        Transaccion transaccion(base);
        Restos r = ResolverCorridasCortadas(base);
        transaccion.Confirmar();
        return r;
    } catch (...) {
        return {};
    }
}

void RegistrarArchivos(CBaseDatos& base, const Corrida& c, const QStringList& nombres) {
    registrar(base, c, IdentidadProceso(), nombres, false);
}

void RegistrarPaqueteConfirmado(CBaseDatos& base, const Corrida& c) {
    const QString proceso = IdentidadProceso();
    Sentencia borrar(base,
                     QStringLiteral("DELETE FROM GeneracionEnCurso WHERE proceso=? AND carpeta=?"));
    borrar.texto(1, proceso);
    borrar.texto(2, c.carpeta);
    borrar.ejecutar();
    registrar(base, c, proceso, {QFileInfo(c.paquete).fileName()}, true);
}

void OlvidarCorrida(CBaseDatos& base, const Corrida& c) noexcept {
    try {
        const QString proceso = IdentidadProceso();
        Transaccion transaccion(base);
        Sentencia borrar(
            base, QStringLiteral("DELETE FROM GeneracionEnCurso WHERE proceso=? AND carpeta=?"));
        borrar.texto(1, proceso);
        borrar.texto(2, c.carpeta);
        borrar.ejecutar();
        transaccion.Confirmar();
    } catch (...) {
    }
}

}  // namespace salida
