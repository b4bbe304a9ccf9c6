#pragma once

#include <QString>
#include <functional>

#include "services/Mensajes.h"

class Sesion;

// Secuencia de arranque que corre la ventana de inicio (y la línea de órdenes).
struct OpcionesArranque {
    bool verificarRegional = true;
    // Cada línea de estado que muestra la ventana de inicio.
    std::function<void(const QString&)> estado;
    // Se llama con la razón social apenas se carga el contribuyente.
    std::function<void(const QString&)> contribuyenteCargado;
};

// Registra quienes anotan los cambios de las parcelas (historial, estadísticas del trabajo); lo
// hace el arranque, y quien usa el núcleo sin arrancar (pruebas, mediciones) lo llama antes.
void RegistrarAnotadores();

// Corre los pasos de arranque. Devuelve false cuando la aplicación debe terminar. En avisos deja,
// en orden, lo que quien la llamó tiene que mostrar: los avisos de la configuración regional y
// de las generaciones recuperadas (el arranque sigue) y el motivo si no pudo seguir.
bool EjecutarArranque(Sesion& sesion, const QString& lineaComando, const OpcionesArranque& opciones,
                      Avisos& avisos);

// Busca la entidad en la base anfitriona: false si no está; lanza ErrorBase si la base no se
// puede leer.
bool CargarContribuyente(Sesion& sesion);

// Once dígitos y nada más: la forma de cuitActual después del arranque.
bool CuitValido(const QString& cuit);

extern const char* const kTituloPrincipal;
