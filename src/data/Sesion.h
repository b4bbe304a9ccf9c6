#pragma once

#include <QLocale>
#include <QString>

#include "data/configWin.h"
#include "services/CBaseDatos.h"
#include "services/Mensajes.h"
#include "services/Reloj.h"
#include "services/Roles.h"

// Estado de la sesión (módulo general): lo llena el arranque y lo leen todas las ventanas.
// Las pruebas crean una sesión nueva; no queda estado escondido entre una prueba y otra.
class Sesion {
  public:
    explicit Sesion(QString carpeta = {});

    // Carpeta de la aplicación: allí están Calix.mdb, Sistema.mdb, ayuda/ e InconImport.txt.
    QString carpetaAplicacion;
    QString textoAcceso;
    // Motor de la base local (Calix.ini [BaseDatos] motor=): el archivo Calix.mdb o un servidor
    // PostgreSQL de la oficina con los datos de servidor. Se elige una vez, al leer Calix.ini.
    const Motor* motorLocal = &Motor::Archivo();
    ConexionServidor servidor;
    // Un valor de motor= que no se reconoce: el arranque lo dice y no sigue.
    QString motorDesconocido;
    // Quien trabaja: el usuario del sistema que corre Calix o calix-cli (no hay contraseñas,
    // el ingreso a la máquina es la identidad). Las pruebas lo cambian para simular a otro.
    QString operador;
    // El usuario del sistema de este equipo. En el servidor el operador es el usuario con que
    // se ingresó (session_user) y éste queda anotado al lado.
    QString login;
    // Lo que el rol de quien ingresó le deja hacer; en el archivo, todo.
    roles::Rol rol = roles::Rol::Dueno;
    // El puesto (nombre del equipo) y una marca propia de esta ejecución: las reservas de "Mod"
    // distinguen dos ventanas del mismo operador.
    QString equipo;
    QString idSesion;

    QString lineaComando;
    QString cuitActual;
    QString razonSocial;
    qint32 nroContribuyente = 0;
    qint32 numeroActual = 0;
    QString condicionActual;
    bool baseNueva = false;
    QString nombreBaseSalida;
    // Si los datos de la última importación se pudieron usar; vale para toda la ejecución,
    // aunque la ventana de importación se cierre y se vuelva a abrir.
    bool importacionValida = false;
    // El arranque encontró Calix.mdb dañada: la aplicación ofrece restaurar una copia.
    bool baseDanada = false;
    // Copia automática antes de importar, generar y eliminar un lote; calix-cli --sin-respaldo
    // la apaga para quien ya copió por su cuenta.
    bool respaldarAntes = true;

    CBaseDatos conexionLocal;
    CBaseDatos conexionSistema;
    CBaseDatos conexionHost;

    // Servicios de la plataforma; la aplicación, la línea de órdenes y las pruebas los eligen.
    CMensajes* mensajes = nullptr;
    CajaSistema* cajas = nullptr;
    DialogosArchivo* dialogos = nullptr;
    // La ventana de ingreso al servidor (nula en calix-cli: usa .pgpass o el servicio).
    PedidoIngreso* ingreso = nullptr;
    const Reloj* reloj = nullptr;
    QLocale regional = RegionalCalix();

    QString RutaLocal() const;
    QString RutaSistema() const;
    QString RutaHost() const;
    QString Ruta(const QString& nombre) const;
    QDateTime Ahora() const;
    QDateTime Instante() const;

  private:
    RelojSistema relojSistema_;
};
