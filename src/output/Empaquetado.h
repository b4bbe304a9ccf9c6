#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Empaquetado de los documentos de resultados con el programa zip (Info-ZIP) y nombre del
// paquete final con el resumen MD5 de su contenido (módulo GeneradorXml).
namespace salida {

struct Corrida;

extern const char* const kErrorZip;  // "Error con el Archivo Zip."

// El programa zip: el archivo "zip" de la carpeta de la aplicación si está, si no el de PATH;
// vacío si no hay ninguno.
QString ProgramaZip(const QString& carpetaAplicacion);
// Lanza FallaSalida (con "Error con el Archivo Zip.") si la corrida no tiene programa zip.
void ExigirProgramaZip(const Corrida& c);

struct Ejecucion {
    bool arranco = false;
    int codigo = -1;  // código de salida; -1 si no terminó normalmente
    QString salida;   // lo que escribió el programa (salida y errores juntos)
    QString error;    // por qué no arrancó o no terminó
};

// Corre un programa con sus argumentos aparte (sin intérprete de órdenes) en la carpeta de
// trabajo y lo espera dejando correr los eventos, sin los del usuario: la ventana se repinta,
// pero nadie opera sobre la base mientras la generación tiene su transacción abierta. Sin
// esperas fijas ni límite de tiempo. Si hay mientras, corre en este hilo a la par del programa,
// antes de la espera; lo que lance llega a quien llama una vez terminado el programa.
Ejecucion EjecutarYEsperar(const QString& programa, const QStringList& argumentos,
                           const QString& carpetaTrabajo,
                           const std::function<void()>& mientras = {});

// Parte del nombre antes de su primer "." + "_" + resumen MD5 del archivo (32 cifras
// hexadecimales en minúscula). Lanza FallaSalida si el archivo no se puede leer.
QString NombreConResumen(const QString& nombre, const QString& archivo);

// "DJCalix.xml" (nombre) a "DJCALIX.zip"; c.mientrasComprime corre a la par de zip.
void EmpaquetarDatos(Corrida& c, const QString& nombre);
// "Control.XML" y "DJCALIX.zip" al paquete final, cuyo nombre queda en c.paquete; borra los dos.
void EmpaquetarEnvio(Corrida& c);

}  // namespace salida
