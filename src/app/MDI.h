#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "app/frmAyuda.h"
#include "app/frmDatosEmp.h"

class QAction;
class QLabel;
class QMenu;
class QMdiArea;
class Sesion;
class frmCerrando;

// Ventana principal: la primera que se carga; su carga conduce el arranque.
class MDI : public QMainWindow {
    Q_OBJECT
  public:
    explicit MDI(Sesion& sesion, QWidget* padre = nullptr);
    ~MDI() override;

    // Corre el arranque con la ventana de inicio. false: la aplicación debe terminar.
    bool Cargar(const QString& lineaComando);
    // Resto de la carga: bienvenida, marca del menú y ventana de datos generales.
    void CompletarCarga();

    QMdiArea* area() const { return area_; }
    QAction* mnuBienvenida() const { return mnuBienvenida_; }
    QAction* mnuSalir() const { return mnuSalir_; }
    QAction* mnuRespaldos() const { return mnuRespaldos_; }
    // Abre las copias de respaldo desde cualquier ventana, también con la lista de lotes al
    // frente.
    static inline const QKeySequence kTeclaRespaldos{Qt::CTRL | Qt::SHIFT | Qt::Key_R};
    QAction* mnuCalculadora() const { return mnuCalculadora_; }
    QAction* mnuContenido() const { return mnuContenido_; }
    QAction* mnuAcercaDe() const { return mnuAcercaDe_; }
    frmDatosEmp* datosEmp() const { return datosEmp_; }
    frmAyuda* ayuda() const { return ayuda_; }
    QList<QLabel*> paneles() const { return paneles_; }
    QMenu* menuAyuda() const { return menuAyuda_; }

    // Abre la ayuda en la página dada, sobre la ventana que está al frente (si es modal, la
    // ayuda es suya, para que se pueda usar mientras ella está abierta).
    void MostrarAyuda(const QString& pagina);

    // Termina la aplicación (las pruebas lo reemplazan para no terminar el proceso).
    std::function<void()> terminarAplicacion;
    // Milisegundos que la ventana de inicio queda a la vista tras un arranque correcto.
    int esperaInicio = 1000;
    // Calculadoras de escritorio que se buscan en PATH, en este orden.
    QStringList calculadoras{QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                             QStringLiteral("galculator"),       QStringLiteral("mate-calc"),
                             QStringLiteral("qalculate-gtk"),    QStringLiteral("xcalc")};

  Q_SIGNALS:
    // Avisa el aviso de cierre ya armado, antes de mostrarlo.
    void cerrando(frmCerrando* aviso);

  protected:
    void closeEvent(QCloseEvent* evento) override;
    // F1 en cualquier ventana y el menú de ayuda con una ventana modal al frente.
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void graboIcono();
    void armarMenus();
    void armarEstado();
    void actualizarHora();
    void AlternarBienvenida(bool marcada);
    void Respaldos();
    void Salir();
    void Calculadora();
    void Contenido();
    void AcercaDe();

    Sesion& sesion_;
    QMdiArea* area_;
    QAction* mnuBienvenida_ = nullptr;
    QAction* mnuSalir_ = nullptr;
    QAction* mnuRespaldos_ = nullptr;
    QAction* mnuCalculadora_ = nullptr;
    QAction* mnuContenido_ = nullptr;
    QAction* mnuAcercaDe_ = nullptr;
    QMenu* menuAyuda_ = nullptr;
    QList<QLabel*> paneles_;
    QPointer<frmDatosEmp> datosEmp_;
    QPointer<frmAyuda> ayuda_;
    bool cerrado_ = false;
};
