#pragma once

#include <QtGlobal>

#include "services/Mensajes.h"

// Lo que la generación de resultados cuenta de sí mientras corre y cómo se la corta, sin
// ventanas: la ventana de avance y la línea de órdenes lo implementan.
namespace salida {

enum class EtapaGeneracion { Escribiendo, Empaquetando, Controlando, Marcando };

class AvanceGeneracion {
  public:
    virtual ~AvanceGeneracion() = default;
    virtual void Etapa(EtapaGeneracion etapa) = 0;
    // Registros DATOS escritos de total (total < 0 si no se contaron).
    virtual void Registros(qint64 escritos, qint64 total) = 0;
    // Se llama cada pocos milisegundos en las etapas largas: la ventana se repinta y atiende ESC.
    virtual void ProcesarEventos() = 0;
    // Verdadero corta la corrida antes de confirmar las marcas: no se marca nada y se borran sus
    // archivos.
    virtual bool Cancelado() = 0;
    // Contar los registros antes de escribir cuesta una lectura del lote: sólo si se muestra.
    virtual bool ConTotal() const { return true; }
    // La corrida terminó y va a mostrar su mensaje final: el aviso no queda debajo de la ventana
    // de avance ni con el puntero de espera, y al cerrarlo el foco vuelve a quien la abrió.
    virtual void Terminado() {}
};

struct OpcionesGeneracion {
    AvanceGeneracion* avance = nullptr;
    // Tiempo que se le da a cada llamada a zip: una base más tanto por cada 10 MB que empaqueta.
    // Pasado, se lo detiene y la corrida falla.
    qint64 zipBaseMs = 60000;
    qint64 zipMsPor10MB = 1000;
    // Si no se pudo hacer la copia de respaldo previa: seguir sin ella o no generar.
    Decision seguirSinCopia;
};

}  // namespace salida
