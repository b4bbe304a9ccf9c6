#pragma once

#include <QString>

class QFileDevice;

// Las fallas de archivo dichas en castellano: el texto de Qt está en inglés.

// Texto de una falla de archivo: qué se hacía, con qué archivo y la causa.
QString TextoFallaArchivo(const QString& accion, const QString& ruta, const QString& causa);

// La causa en castellano según el número de error del sistema (errno, que quien llama pone en 0
// antes de la operación); sin número, o con uno que no se conoce, el texto que dio Qt.
QString CausaSistema(int numero, const QString& textoQt);
// Lo mismo para una operación de QFile recién fallada; sin un número conocido, la clase de falla
// que anotó Qt.
QString CausaSistema(const QFileDevice& archivo);

// Qué hay en ruta cuando no es un archivo común ("una carpeta", "un dispositivo", "una tubería
// (FIFO)"...); vacío si es un archivo común o si no hay nada. Se mira sin abrirlo: abrir una
// tubería espera al otro extremo, un dispositivo se lee sin fin y reemplazarlo con un archivo
// rompe lo que lo usa.
QString NoArchivoComun(const QString& ruta);
