#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/Entorno.h"

// calix-cli como proceso hijo, para las pruebas que lo cortan, lo corren de a dos o le hacen
// fallar el disco.
namespace cli {

struct Corrida {
    int estado = -1;  // -1 si el proceso no terminó normalmente
    QString salida;
    QString errores;
};

// Calix.mdb del entorno.
QString local(const Entorno& e);
QStringList argumentos(const Entorno& e, const QStringList& orden);
// Prepara el proceso sin arrancarlo.
void preparar(QProcess& p, const QStringList& args);
Corrida esperar(QProcess& p, int milisegundos = 300000);
Corrida correr(const QStringList& args);

// La misma orden dentro de un espacio de montajes propio (unshare -m): antes corre
// guionPrevio (mount ...) y después guionPosterior, con el estado de calix-cli conservado.
// false si esta máquina no permite montar.
bool puedeMontar();
Corrida correrMontado(const QString& guionPrevio, const QStringList& args,
                      const QString& guionPosterior);

QByteArray huella(const QString& ruta);
// "ok" o lo que diga PRAGMA integrity_check.
QString integridad(const QString& ruta);
qint64 contar(const QString& ruta, const QString& sql);
// Parcelas cuyo lote ya no está.
qint64 huerfanas(const QString& ruta);
// Lo mismo sobre la base local del entorno: el archivo, o su base en el servidor de pruebas.
qint64 contar(const Entorno& e, const QString& sql);
qint64 huerfanas(const Entorno& e);
// En el servidor, espera (hasta 10 s) a que la sesión de un proceso cortado suelte los candados
// de lote: el servidor la termina cuando nota el corte, a lo sumo al acabar su sentencia.
void esperarCandadosLibres(const Entorno& e);
// Archivo de parcelas de n líneas en la carpeta anfitriona; devuelve su ruta.
QString archivoParcelas(const Entorno& e, const QString& nombre, int n, int primeraPlanilla = 1);

}  // namespace cli
