#pragma once

#include <QString>
#include <functional>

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

// Corre los pasos de arranque. Devuelve false cuando la aplicación debe terminar
// (el motivo ya se mostró con el servicio de mensajes de la sesión).
bool EjecutarArranque(Sesion& sesion, const QString& lineaComando,
                      const OpcionesArranque& opciones);

// Busca la entidad en la base anfitriona; lanza ErrorBase si la base no se puede leer.
bool CargarContribuyente(Sesion& sesion);

// Once dígitos y nada más: la forma de cuitActual después del arranque.
bool CuitValido(const QString& cuit);

extern const char* const kTituloPrincipal;
