// Restaurar una copia: la revisión del archivo, su migración aparte y el reemplazo de la base
// bajo el candado de escritura, antes copiando la actual.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "backup/CopiaNativa.h"
#include "backup/Respaldos.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/ErroresMotor.h"

namespace respaldo {

QString Respaldos::Revisar(const QString& archivo) const {
    const QString visible = QDir::toNativeSeparators(archivo);
    if (!QFileInfo(archivo).isFile()) {
        return QStringLiteral("No se encontró el archivo %1.").arg(visible);
    }
    Nativa copia;
    if (copia.abrir(archivo, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        return QStringLiteral("No se pudo abrir %1: %2").arg(visible, copia.error());
    }
    int rc = SQLITE_OK;
    const QString revision = copia.valor("PRAGMA quick_check", &rc).toString();
    if ((rc & 0xff) == SQLITE_NOTADB) {
        return QStringLiteral("El archivo %1 no es una base de datos de Calix.").arg(visible);
    }
    if ((rc & 0xff) == SQLITE_BUSY) {
        return ErroresMotor::Descripcion(ErroresMotor::ArchivoEnUso, visible);
    }
    if (rc != SQLITE_OK || revision != QStringLiteral("ok")) {
        return QStringLiteral("La copia %1 está dañada.").arg(visible);
    }
    if (!tieneTablasCalix(copia)) {
        return QStringLiteral("El archivo %1 no es una base de datos de Calix.").arg(visible);
    }
    const qint64 version = copia.valor("PRAGMA user_version").toLongLong();
    if (version > kVersionEsquema) {
        return QStringLiteral(
                   "La copia %1 es de una versión más nueva de Calix (esquema %2; esta "
                   "versión usa el %3): no se puede restaurar.")
            .arg(visible)
            .arg(version)
            .arg(kVersionEsquema);
    }
    return {};
}

Resultado Respaldos::prepararCopia(const QString& archivo, QString& temporal) {
    Resultado r;
    r.error = Revisar(archivo);
    if (!r.error.isEmpty()) {
        return r;
    }
    if (!QDir().mkpath(Carpeta())) {
        r.error = QStringLiteral("No se pudo crear la carpeta de respaldos %1.")
                      .arg(QDir::toNativeSeparators(Carpeta()));
        return r;
    }
    limpiarRestos();
    temporal = QDir(Carpeta()).filePath(
        QStringLiteral(".restaurar-%1-%2.tmp")
            .arg(::getpid())
            .arg(sesion_.Ahora().toString(QLatin1String(kFormatoMomento))));
    QFile::remove(temporal);
    {
        Nativa origen;
        Nativa destino;
        int rc = origen.abrir(archivo, SQLITE_OPEN_READONLY);
        if (rc == SQLITE_OK) {
            rc = destino.abrir(temporal, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        }
        if (rc == SQLITE_OK) {
            rc = volcar(origen.db, destino.db);
        }
        if (rc != SQLITE_OK) {
            r.error = describir(rc, destino.db ? destino.error() : origen.error(), temporal);
        }
    }
    if (r.error.isEmpty()) {
        // Una copia de una versión anterior se pone al día como al arrancar, aparte: la base en
        // uso no se toca hasta tener la copia lista.
        Sesion aparte;
        aparte.mensajes = sesion_.mensajes;
        aparte.reloj = sesion_.reloj;
        try {
            const int n = aparte.conexionLocal.Abrir(temporal, QString(), false, false);
            if (n != 0) {
                throw ErroresMotor::Error(n, temporal);
            }
            MigrarColumnas(aparte);
            aparte.conexionLocal.Cerrar();
        } catch (const ErrorBase& e) {
            aparte.conexionLocal.Cerrar();
            r.error = e.descripcion();
        }
    }
    if (!r.error.isEmpty()) {
        borrarPaso(temporal);
    }
    return r;
}

Resultado Respaldos::Restaurar(const QString& archivo) {
    if (sesion_.EnServidor()) {
        Resultado r;
        r.error = TextoCopiaEnServidor();
        return r;
    }
    QString temporal;
    Resultado r = prepararCopia(archivo, temporal);
    if (!r.error.isEmpty()) {
        return r;
    }
    // Primero la base actual: restaurar nunca pierde lo que había.
    const Resultado antes = copiar(Motivo::Restauracion);
    if (!antes.hecho) {
        borrarPaso(temporal);
        r.error =
            QStringLiteral("No se restauró nada: no se pudo copiar antes la base actual.\r\n") +
            antes.error;
        return r;
    }
    const bool estabaAbierta = sesion_.conexionLocal.EstaAbierta();
    sesion_.conexionLocal.Cerrar();
    sesion_.conexionSistema.Cerrar();
    {
        // El vuelco toma la base entera (candado exclusivo) y es una sola transacción: otro
        // programa que la tenga ocupada la hace esperar y, pasado el plazo, no se cambia nada.
        Nativa origen;
        Nativa destino;
        int rc = origen.abrir(temporal, SQLITE_OPEN_READONLY);
        if (rc == SQLITE_OK) {
            rc = destino.abrir(sesion_.RutaLocal(), SQLITE_OPEN_READWRITE);
        }
        if (rc == SQLITE_OK) {
            destino.ejecutar("PRAGMA journal_mode=DELETE");
            destino.ejecutar("PRAGMA synchronous=FULL");
            rc = volcar(origen.db, destino.db);
        }
        if (rc != SQLITE_OK) {
            const int primario = rc & 0xff;
            r.error =
                primario == SQLITE_BUSY || primario == SQLITE_LOCKED
                    ? ErroresMotor::Descripcion(ErroresMotor::ArchivoEnUso, sesion_.RutaLocal())
                    : describir(rc, destino.error(), sesion_.RutaLocal());
        }
    }
    borrarPaso(temporal);
    Rotar();
    if (estabaAbierta) {
        try {
            AbrirBases(sesion_, false, false);
        } catch (const ErrorBase& e) {
            r.error += (r.error.isEmpty() ? QString() : QStringLiteral("\r\n")) + e.descripcion();
        }
    }
    r.hecho = r.error.isEmpty();
    r.ruta = antes.ruta;
    return r;
}

Resultado Respaldos::RestaurarDanada(const QString& archivo) {
    QString temporal;
    Resultado r = prepararCopia(archivo, temporal);
    if (!r.error.isEmpty()) {
        return r;
    }
    sesion_.conexionLocal.Cerrar();
    // La base dañada no se pierde: queda aparte, con un nombre que no se lista como copia.
    const QString aparte = QDir(Carpeta()).filePath(
        QStringLiteral("Calix_%1_danada.mdb.danada")
            .arg(sesion_.Ahora().toString(QLatin1String(kFormatoMomento))));
    const QString local = sesion_.RutaLocal();
    const QString diario = local + QStringLiteral("-journal");
    if (QFileInfo::exists(local) && !QFile::rename(local, aparte)) {
        QFile::remove(temporal);
        r.error = QStringLiteral("No se pudo apartar la base dañada %1.")
                      .arg(QDir::toNativeSeparators(local));
        return r;
    }
    // Un diario de la base dañada no debe aplicarse a la copia que la reemplaza.
    if (QFileInfo::exists(diario)) {
        QFile::rename(diario, aparte + QStringLiteral("-journal"));
        QFile::remove(diario);
    }
    if (!QFile::rename(temporal, local)) {
        QFile::rename(aparte, local);
        QFile::remove(temporal);
        r.error = QStringLiteral("No se pudo poner la copia en lugar de %1.")
                      .arg(QDir::toNativeSeparators(local));
        return r;
    }
    sincronizarCarpeta(sesion_.carpetaAplicacion);
    r.hecho = true;
    r.ruta = aparte;
    return r;
}

}  // namespace respaldo
