/*
 * Runs calix-cli as a child process and inspects the database it leaves behind. The plain path
 * goes from argumentos through preparar and start to esperar, which turns exit code and output
 * into a Corrida; correr chains the last three, while a test that kills the process midway drives
 * them itself. The checks open their own connection on each call, so they see only what the child
 * left stored. The overloads taking an Entorno choose between the local file and the test server.
 */
#include "Cli.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "../import/Fixtura.h"
#include "services/CBaseDatos.h"

namespace cli {

QString local(const Entorno& e) {
    return e.carpeta() + QStringLiteral("/Calix.mdb");
}

QStringList argumentos(const Entorno& e, const QStringList& orden) {
    return QStringList{QStringLiteral("--carpeta"), e.carpeta(),
                       QString::fromLatin1(Entorno::kCuit)} +
           orden;
}

void preparar(QProcess& p, const QStringList& args) {
    p.setProgram(QStringLiteral(CALIX_CLI));
    p.setArguments(args);
}

Corrida esperar(QProcess& p, int milisegundos) {
    p.waitForFinished(milisegundos);
    Corrida c;
    c.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.salida = QString::fromUtf8(p.readAllStandardOutput());
    c.errores = QString::fromUtf8(p.readAllStandardError());
    return c;
}

Corrida correr(const QStringList& args) {
    QProcess p;
    preparar(p, args);
    p.start();
    if (!p.waitForStarted()) {
        // The default Corrida carries estado -1, so a program that cannot start reads like one
        // that ended abnormally.
        return {};
    }
    return esperar(p);
}

namespace {

QString citar(const QString& texto) {
    QString t = texto;
    // Inside single quotes sh has no escape, so each quote closes the string, adds an escaped
    // quote and reopens it: a'b becomes 'a'\''b'.
    t.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

}  // namespace

bool puedeMontar() {
    // Tried once per test process and then remembered. The trial mount lives in the namespace of
    // that sh and vanishes with it.
    static const bool puede = [] {
        QProcess p;
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=64k tmpfs /mnt")});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }();
    return puede;
}

Corrida correrMontado(const QString& guionPrevio, const QStringList& args,
                      const QString& guionPosterior) {
    QStringList orden{citar(QStringLiteral(CALIX_CLI))};
    for (const QString& a : args) {
        orden << citar(a);
    }
    // With set -e a failed guionPrevio ends the script before calix-cli runs. It is switched off
    // afterwards so that a failing calix-cli still reaches guionPosterior, and $? is saved at once
    // because the next command overwrites it.
    const QString guion = QStringLiteral("set -e\n") + guionPrevio + QStringLiteral("\nset +e\n") +
                          orden.join(QLatin1Char(' ')) + QStringLiteral("\nestado=$?\n") +
                          guionPosterior + QStringLiteral("\nexit $estado\n");
    QProcess p;
    p.setProgram(QStringLiteral("unshare"));
    p.setArguments({QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), guion});
    p.start();
    if (!p.waitForStarted()) {
        return {};
    }
    return esperar(p);
}

QByteArray huella(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

QString integridad(const QString& ruta) {
    // De lectura y escritura, como la abre la aplicación: un diario que quedó de un proceso
    // cortado se deshace al abrir.
    CBaseDatos base;
    if (base.Abrir(ruta, QString(), false, false) != 0) {
        return QStringLiteral("no se abre");
    }
    try {
        return base.Escalar(QStringLiteral("PRAGMA integrity_check")).toString();
    } catch (const ErrorBase& e) {
        return e.descripcion();
    }
}

qint64 contar(const QString& ruta, const QString& sql) {
    CBaseDatos base;
    if (base.Abrir(ruta, QString(), false, true) != 0) {
        // No count(*) gives -1, so callers can tell a failed opening from zero rows.
        return -1;
    }
    return base.Escalar(sql).toLongLong();
}

namespace {

const QString kHuerfanas = QStringLiteral(
    "SELECT count(*) FROM Parcelas p WHERE NOT EXISTS (SELECT 1 FROM Varesta v WHERE "
    "v.cuit=p.cuit AND v.numero=p.numero)");

}  // namespace

qint64 huerfanas(const QString& ruta) {
    return contar(ruta, kHuerfanas);
}

qint64 contar(const Entorno& e, const QString& sql) {
    if (!Entorno::EnServidor()) {
        return contar(local(e), sql);
    }
    CBaseDatos base;
    if (base.AbrirServidor(e.servidor()) != 0) {
        return -1;
    }
    return base.Escalar(sql).toLongLong();
}

qint64 huerfanas(const Entorno& e) {
    return contar(e, kHuerfanas);
}

void esperarCandadosLibres(const Entorno& e) {
    if (!Entorno::EnServidor()) {
        return;
    }
    QElapsedTimer espera;
    espera.start();
    // The query leaves out its own session. A failed connection gives -1 and also ends the wait.
    while (contar(e, QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype='advisory' AND "
                                    "pid<>pg_backend_pid()")) > 0 &&
           espera.elapsed() < 10000) {
        QThread::msleep(10);
    }
}

QString archivoParcelas(const Entorno& e, const QString& nombre, int n, int primeraPlanilla) {
    QByteArray contenido;
    contenido.reserve(n * 58);
    fixtura::Parcela p;
    for (int i = 0; i < n; ++i) {
        // Each planilla takes 25 lines: with n = 60 starting at 1, planillas 1 and 2 are full and
        // 3 gets the last 10.
        p.planilla = primeraPlanilla + i / 25;
        p.pda = 1 + i;
        contenido += fixtura::linea(p) + "\r\n";
    }
    return fixtura::escribir(e, nombre, contenido);
}

}  // namespace cli
