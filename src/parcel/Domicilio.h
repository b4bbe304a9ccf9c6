#pragma once

#include <QString>

namespace captura {

// Lo que el operador cargó en el marco del domicilio.
struct Domicilio {
    QString calle;
    QString numero;  // texto del campo: dígitos, hasta 5
    bool medio = false;
    bool baldio = false;
    bool edificado = false;
    bool enConstruccion = false;
    bool actividad = false;  // opción "Si" de la actividad comercial
    qint32 codigoPostal = 0;
    qint32 codigoLocalidad = 0;
    QString localidad;  // texto de la localidad elegida, entero
};

}  // namespace captura
