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
    int codigo = -1;         // código de salida; -1 si no terminó normalmente
    QString salida;          // lo que escribió el programa (salida y errores juntos)
    QString error;           // por qué no arrancó o no terminó
    bool vencido = false;    // se lo detuvo al pasar el límite de tiempo
    bool cancelado = false;  // se lo detuvo porque se canceló la corrida
};

// Cómo se espera al programa: límite de tiempo (0, sin límite), lo que se pregunta para cortar y
// lo que atiende los eventos mientras tanto, cada pocos milisegundos.
struct Espera {
    qint64 limiteMs = 0;
    std::function<bool()> cancelar;
    std::function<void()> eventos;
};

// Corre un programa con sus argumentos aparte (sin intérprete de órdenes) en la carpeta de
// trabajo y lo espera dejando correr los eventos, sin los del usuario: la ventana se repinta,
// pero nadie opera sobre la base mientras la generación tiene su transacción abierta (los de
// la ventana de avance llegan por espera.eventos). Sin esperas fijas. Pasado el límite, o si se
// cancela, se lo detiene. El programa muere con este proceso: no sigue escribiendo en la carpeta
// de una corrida cortada. Si hay mientras, corre en este hilo a la par del programa, antes de la
// espera; lo que lance llega a quien llama una vez terminado el programa.
Ejecucion EjecutarYEsperar(const QString& programa, const QStringList& argumentos,
                           const QString& carpetaTrabajo,
                           const std::function<void()>& mientras = {}, const Espera& espera = {});

// Parte del nombre antes de su primer "." + "_" + resumen MD5 del archivo (32 cifras
// hexadecimales en minúscula). Lanza FallaSalida si el archivo no se puede leer.
QString NombreConResumen(const QString& nombre, const QString& archivo);

// "DJCalix.xml" (nombre) a "DJCALIX.zip"; c.mientrasComprime corre a la par de zip.
void EmpaquetarDatos(Corrida& c, const QString& nombre);
// "Control.XML" y "DJCALIX.zip" a "_tmp_Calix.zip", que es el paquete final: su nombre, con el
// resumen, queda en c.paquete y se le da después de confirmar las marcas. Borra los dos.
void EmpaquetarEnvio(Corrida& c);

}  // namespace salida
