#include "support/Entorno.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "data/Arranque.h"
#include "services/CBaseDatos.h"

Entorno::Entorno() {
    QDir(raiz_.path()).mkdir(QStringLiteral("calix"));
    QFile::copy(QStringLiteral(CALIX_SISTEMA_MDB), carpeta() + QStringLiteral("/Sistema.mdb"));
    QFile::setPermissions(
        carpeta() + QStringLiteral("/Sistema.mdb"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile ini(carpeta() + QStringLiteral("/Calix.ini"));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write("[BaseDatos]\nacceso=vopk\n");
    }
    ini.close();
    crearAnfitrion();
    sesion_ = std::make_unique<Sesion>(carpeta());
    sesion_->mensajes = &mensajes;
    sesion_->cajas = &cajas;
    sesion_->dialogos = &dialogos;
    sesion_->reloj = &reloj;
    sesion_->regional = QLocale(QStringLiteral("pt_BR"));
}

QString Entorno::carpeta() const {
    return raiz_.path() + QStringLiteral("/calix");
}

QString Entorno::anfitrion() const {
    return raiz_.path();
}

void Entorno::crearAnfitrion() {
    const QString ruta = anfitrion() + QStringLiteral("/zorv.mdb");
    QFile::remove(ruta);
    CBaseDatos host;
    host.Crear(ruta);
    host.Ejecutar(
        QStringLiteral("CREATE TABLE contribs (cuit TEXT, descrip TEXT, nContrib INTEGER)"));
    host.Ejecutar(QStringLiteral("INSERT INTO contribs VALUES (?, ?, ?)"),
                  {QString::fromLatin1(kCuit), QStringLiteral("Relevamientos del Sur S.A."), 101});
    host.Ejecutar(
        QStringLiteral("INSERT INTO contribs VALUES (?, ?, ?)"),
        {QString::fromLatin1(kCuitGuiones), QStringLiteral("Cooperativa Ostera Ltda."), 202});
    host.Cerrar();
}

bool Entorno::arrancar(const QString& lineaComando) {
    OpcionesArranque opciones;
    opciones.verificarRegional = false;
    return EjecutarArranque(*sesion_, lineaComando, opciones);
}

void Entorno::agregarLote(qint32 numero) {
    sesion_->conexionLocal.Ejecutar(
        QStringLiteral("INSERT INTO Varesta (cuit, numero, genero) VALUES (?, ?, 0)"),
        {sesion_->cuitActual.toLongLong(), numero});
}

void Entorno::agregarParcela(qint32 numero, qint32 planilla, qint32 partida, bool cargada,
                             bool noUbicada, bool enviada, qint32 partido) {
    sesion_->conexionLocal.Ejecutar(
        QStringLiteral(
            "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
            "par_Cargado, par_NoUbicada, par_Enviado, par_FecEnvio) VALUES (?,?,?,?,?,0,?,?,?,?)"),
        {sesion_->cuitActual.toLongLong(), numero, planilla, partido, partida, cargada ? 1 : 0,
         noUbicada ? 1 : 0, enviada ? 1 : 0,
         enviada ? QVariant(QStringLiteral("2008-03-14 10:22:33")) : QVariant()});
}

QStringList PlanDeConsulta(CBaseDatos& base, const QString& sql, const QVariantList& parametros) {
    auto plan = base.AbrirConsulta(QStringLiteral("EXPLAIN QUERY PLAN ") + sql,
                                   CBaseDatos::Instantanea, parametros);
    QStringList pasos;
    for (plan->MoverPrimero(); !plan->Fin(); plan->MoverSiguiente()) {
        pasos << plan->Valor(QStringLiteral("detail")).toString();
    }
    return pasos;
}
