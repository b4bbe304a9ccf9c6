#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CBaseDatos;
class Sesion;

// Traslado del trabajo de una oficina entre el archivo Calix.mdb de la carpeta de la aplicación
// y la base del servidor que nombra Calix.ini (calix-cli migrar). Todo o nada: se copian todas
// las tablas en una transacción del destino, se releen del destino y se comparan con el origen
// (filas y resumen SHA-256 por lote y por tabla); si algo no coincide no queda nada escrito.
// Las reservas de "Mod" no se copian: valen para una sesión abierta sobre el origen.
namespace migracion {

// Un lote (cuit, numero) con sus parcelas y el resumen de ellas, en hexadecimal.
struct LoteMigrado {
    qint64 cuit = 0;
    qint32 numero = 0;
    qint64 parcelas = 0;
    QByteArray resumen;
};

struct TablaMigrada {
    QString nombre;
    qint64 filas = 0;
    QByteArray resumen;
};

struct Resultado {
    QString origen;
    QString destino;
    QList<LoteMigrado> lotes;  // por cuit y número
    QList<TablaMigrada> tablas;
};

struct Opciones {
    // Se llama con la copia hecha y antes de releerla: las pruebas cambian ahí el destino para
    // ver que la comprobación lo note.
    std::function<void(CBaseDatos& destino)> antesDeComprobar;
};

// Texto del error cuando Calix.ini no nombra un servidor.
extern const QString kSinServidor;

// Copia Calix.mdb (que no se toca: se abre de sólo lectura) a la base del servidor abierta en
// sesion.conexionLocal, que debe estar vacía. Lanza ErrorBase con el motivo; entonces el
// servidor queda como estaba.
Resultado AlServidor(Sesion& sesion, const Opciones& opciones = {});
// Copia la base del servidor a un Calix.mdb nuevo (no debe existir): se escribe con otro nombre,
// se comprueba y recién entonces toma el suyo. Lanza ErrorBase con el motivo; entonces no queda
// ningún archivo.
Resultado AlArchivo(Sesion& sesion, const Opciones& opciones = {});

// Borra lo que dejó en la carpeta de la aplicación una copia al archivo que no terminó (el
// proceso se cortó): el archivo de paso y su diario. Los de una copia que sigue en curso en este
// equipo quedan. Lo hacen el arranque y cada copia al archivo.
void BorrarRestos(const Sesion& sesion);

// Las tablas que se copian, en el orden en que se copian.
QStringList TablasMigradas();

}  // namespace migracion
